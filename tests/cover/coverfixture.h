#pragma once

// What the cover tests share: a settings store in a temporary folder with the cover hosts
// pointed at a loopback server, album folders, pictures and canned pages, and a driver for the
// modal preview dialog.

#include "audiorun.h"
#include "cover/coverfetcher.h"
#include "cover/coverpages.h"
#include "coverreviewwire.h"
#include "httptestserver.h"
#include "testclock.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

/// Points the per-user settings at dir; call before anything reads settings.
inline void useSettingsFolder(const QTemporaryDir& dir) {
    useSettingsFolder(dir.path());
}

inline void pointCoverHostsAt(const QString& store, const QString& storeImages,
                              const QString& imageSearch) {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    settings.setValue(QStringLiteral("CoverHosts/store"), store);
    settings.setValue(QStringLiteral("CoverHosts/storeImages"), storeImages);
    settings.setValue(QStringLiteral("CoverHosts/imageSearch"), imageSearch);
    settings.sync();
}

inline void pointCoverHostsAt(const QString& host) {
    pointCoverHostsAt(host, host, host);
}

inline QString makeAlbum(const QTemporaryDir& root, const QString& name) {
    QDir(root.path()).mkpath(name);
    return QDir(root.path()).absoluteFilePath(name);
}

inline QByteArray readCover(const QString& folder) {
    QFile file(folder + QStringLiteral("/cover.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeCover(const QString& folder, const QByteArray& bytes) {
    QFile file(folder + QStringLiteral("/cover.jpg"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A real JPEG of one colour with a cross on it, padded after its end marker to at least
/// minSize bytes (picture readers stop at the end marker).
inline QByteArray jpegPicture(const QColor& colour, int minSize = 0, int quality = -1) {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(colour);
    for (int i = 0; i < 300; ++i) {
        image.setPixelColor(i, i, Qt::white);
        image.setPixelColor(299 - i, i, Qt::white);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    if (bytes.size() < minSize)
        bytes.append(QByteArray(minSize - bytes.size(), '\0'));
    return bytes;
}

/// A picture of an exact size, its colour chosen by seed: a whole JPEG padded after its end
/// marker, or, where size is below the JPEG's own, the JPEG cut short there (a broken picture);
/// 0 gives the whole JPEG as it is.
inline QByteArray bytesOfSize(int size, char seed = 'a') {
    const int n = static_cast<unsigned char>(seed);
    // Quality 50 keeps every colour's picture well below the sizes the tests ask for.
    const QByteArray whole =
        jpegPicture(QColor((n * 67) % 256, (n * 131) % 256, (n * 29) % 256), 0, 50);
    if (size <= 0)
        return whole;
    if (size < whole.size())
        return whole.left(size);
    return whole + QByteArray(size - whole.size(), '\0');
}

/// Starts a run of fetcher with the hosts the test's settings store gives (as a run loaded from
/// it has them), and with a review when review says so.
inline void startFetch(CoverFetcher& fetcher, bool review, CoverSettings settings = {}) {
    settings.hosts = storedCoverHosts();
    settings.review = review;
    fetcher.setSettings(settings);
    fetcher.start();
}

/// Shortens the fetcher's time limit for a request.
inline void setRequestTimeout(CoverFetcher& fetcher, int milliseconds) {
    CoverTimings timings = fetcher.timings();
    timings.requestTimeoutMs = milliseconds;
    fetcher.setTimings(timings);
}

/// Queues an album as the renamer does, for one service.
inline void queueAlbum(CoverFetcher& fetcher, const QString& displayName, const QString& artist,
                       const QString& album, const QString& folder, int service) {
    fetcher.addAlbum({folder, artist, album, displayName, service});
}

/// A store results page: one linked product picture per product page target.
inline QByteArray storeSearchPage(const HttpTestServer& server,
                                  const QList<QByteArray>& productTargets) {
    QByteArray page = "<html><body>\n";
    int n = 0;
    for (const QByteArray& target : productTargets) {
        page += "<div class=\"result\"><a href=\"" + server.url(target).toLatin1() +
                "\">\n  <img src=\"" +
                server.url("/images/I/thumb" + QByteArray::number(++n) + ".jpg").toLatin1() +
                "\" alt=\"\"></a></div>\n";
    }
    return page + "</body></html>\n";
}

/// A store product page whose main picture is at pictureTarget (under "/images").
inline QByteArray productPage(const HttpTestServer& server, const QByteArray& pictureTarget) {
    return "<html><body><img alt=\"Thumb\" src=\"" + server.url("/static/small.gif").toLatin1() +
           "\" width=\"10\">\n<img alt=\"Cover\" src=\"" + server.url(pictureTarget).toLatin1() +
           "\" id=\"prodImage\" width=\"300\"></body></html>\n";
}

/// An image search results page naming the given picture URLs the way its script does.
inline QByteArray imageSearchPage(const QStringList& pictureUrls) {
    QByteArray page = "<html><script>var d=[";
    for (const QString& url : pictureUrls)
        page += "\"/imgres?imgurl\\x3d" + url.toLatin1() + "\\x26imgrefurl\\x3dhttp://x/\",";
    return page + "];</script></html>\n";
}

/// The store search request for a cleaned search text.
inline QByteArray storeSearchTarget(const QByteArray& cleaned) {
    return "/s?search-alias=aps&field-keywords=" + cleaned;
}

/// The image search request for a cleaned search text.
inline QByteArray imageSearchTarget(const QByteArray& cleaned) {
    return "/images?as_q=" + cleaned +
           "&safe=images&as_st=y&tbs=isch:1,isz:ex,iszw:300,iszh:300,ift:jpg";
}

/// Queues an image search album "Artist - <name>" in a new folder whose search page names one
/// picture "/pics/<name><n>.jpg" per answer; returns the folder.
inline QString queueImageAlbum(HttpTestServer& server, CoverFetcher& downloader,
                               const QTemporaryDir& root, const QString& name,
                               const QList<HttpTestServer::Answer>& pictures) {
    const QString folder = makeAlbum(root, name);
    QStringList urls;
    for (int i = 0; i < pictures.size(); ++i) {
        const QByteArray target = "/pics/" + name.toLatin1() + QByteArray::number(i) + ".jpg";
        server.serve(target, pictures[i]);
        urls << server.url(target);
    }
    server.serve(imageSearchTarget(name.toLatin1() + "+Artist"), imageSearchPage(urls));
    queueAlbum(downloader, "Artist - " + name, QStringLiteral("Artist"), name, folder,
               CoverPages::ImageSearch);
    return folder;
}

/// Waits until spy has seen count signals, each wait ended by a signal (20 s without one is a
/// failure); whether it has exactly count then.
inline bool waitForSignals(QSignalSpy& spy, int count) {
    while (spy.count() < count) {
        if (!spy.wait(20000))
            return false;
    }
    return spy.count() == count;
}

/// Waits until server has had times requests for target.
inline bool waitForRequest(HttpTestServer& server, const QByteArray& target, int times = 1) {
    QSignalSpy received(&server, &HttpTestServer::requestReceived);
    while (server.count(target) < times) {
        if (!received.wait(20000))
            return false;
    }
    return true;
}

/// Whether a request of the fetcher is on its way: each one has its time limit running from
/// its start to its end (answered, timed out or cut off).
inline bool requestsInFlight(const TestClock& clock) {
    return clock.running(QStringLiteral("coverRequestLimit")) > 0;
}

/// Acts on the next modal dialog once it shows, from inside its own event loop, then makes
/// sure it closes, so a failed check inside the action never leaves the test hanging in the
/// dialog's loop. A dialog counts as shown the moment it shows.
class ModalDriver : public AudioRun::DialogWatch {
public:
    using Action = std::function<void(QDialog*)>;

    ModalDriver()
        : DialogWatch([this](QDialog& dialog) {
            if (pending)
                pending(&dialog);
        }) {}

    void arm(Action action) {
        pending = std::move(action);
        armed = true;
    }
    void disarm() { armed = false; }

    int shown = 0;
    QStringList titles;

protected:
    // Every modal dialog is counted; only the first one after arm() is acted on.
    bool wants(QDialog& dialog) override {
        ++shown;
        titles << dialog.windowTitle();
        const bool act = armed;
        armed = false;
        return act;
    }

private:
    bool armed = false;
    Action pending;
};
