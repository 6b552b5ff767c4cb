#pragma once

#include <QString>

/// Fixed texts and addresses of the program, kept in one place.
namespace AppInfo {
/// Window title and heading of the About dialog.
inline QString versionString() {
    return QStringLiteral("Sonvel 0.9.5");
}
/// The project's web page, linked from the About dialog.
inline QString webPage() {
    return QStringLiteral("https://sonvel.github.io/");
}
/// Donation pages for the two amounts offered in the donation dialog.
inline QString donate5Euro() {
    return QStringLiteral(
        "https://www.paypal.com/donate/?business=donate%40sonvel.org&amount=5&currency_code=EUR");
}
inline QString donate10Euro() {
    return QStringLiteral(
        "https://www.paypal.com/donate/?business=donate%40sonvel.org&amount=10&currency_code=EUR");
}
/// Credit shown in the About dialog; a name, not translated.
inline QString translatorCredits() {
    return QStringLiteral("Sonvel developers (Czech)");
}
} // namespace AppInfo
