/*
 * Checks the text side of cover search without any network: cleaning search words, building search
 * addresses, reading candidates out of result pages, and judging a picture by its reported length.
 * Most tests are tables: a function ending in _data adds the rows, and the slot of the same name
 * without that ending runs once for each row. The pages are built in memory by small helpers from
 * the same host names that testHosts hands to the parsers, so a change to a host there must be
 * repeated in the literal addresses of the rows.
 */
#include "cover/coverpages.h"
#include "cover/imagesearchprovider.h"
#include "cover/storeprovider.h"

#include <QTest>

using namespace CoverPages;

namespace {

// The store has a port and the pictures have a host of their own, so a parser that drops the port
// or mixes up the two hosts fails the tests below.
CoverHosts testHosts() {
    CoverHosts hosts;
    hosts.store = QStringLiteral("store.test:8080");
    hosts.storeImages = QStringLiteral("img.store.test");
    hosts.imageSearch = QStringLiteral("pics.test");
    return hosts;
}

// One search result: a link with a picture directly inside it. The line break between the two tags
// is deliberate, as candidates must be found across white space. Escapes in product such as %20
// survive, because arg() fills only the marker in the template.
QString storeResult(const QString& product) {
    return QStringLiteral("<a href=\"http://store.test:8080/%1\">\n<img src=\"http://"
                          "img.store.test/images/I/t.jpg\"></a>")
        .arg(product);
}

// The double backslashes put the literal characters \x3d and \x26 into the page, the script
// escapes of = and &. The parser has to find the escaped form, not the signs themselves.
QString imageResult(const QString& url) {
    return QStringLiteral("imgurl\\x3d%1\\x26imgrefurl").arg(url);
}

/// The candidates of a search page of either page service.
QList<QString> candidatesOf(int engine, const CoverHosts& hosts, const QString& page) {
    // Any engine value other than ImageSearch is read as a store page.
    return engine == ImageSearch ? ImageSearchProvider::pictureUrls(page)
                                 : StoreProvider::productPages(hosts, page);
}

} // namespace

class tst_CoverPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanSearchText_data();
    void cleanSearchText();
    void searchUrls();
    void pageTextStopsAtNul();
    void searchCandidates_data();
    void searchCandidates();
    void fifteenMatchesGiveElevenCandidates_data();
    void fifteenMatchesGiveElevenCandidates();
    void productPictureUrl_data();
    void productPictureUrl();
    void pictureAccepted_data();
    void pictureAccepted();
    void urlForms_data();
    void urlForms();
};

void tst_CoverPages::cleanSearchText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("blank") << "Homogenic Bjork"
                           << "Homogenic+Bjork";
    // A run of replaced characters gives a single +, so the blank, the & and the next blank do not
    // become three.
    QTest::newRow("blank, & and blank make one +") << "Simon & Garfunkel"
                                                   << "Simon+Garfunkel";
    QTest::newRow("colon stays") << "Vol: 2 Live"
                                 << "Vol:+2+Live";
    // A replaced character at the end still leaves its +; the result is not trimmed.
    QTest::newRow("! at the end") << "Help!"
                                  << "Help+";
    // Traced: the opening quote gives +, the apostrophe splits Who and s, the quote, two blanks
    // and $ collapse into one +, and the question mark with the last blank gives the closing +.
    QTest::newRow("quotes, $, ? and runs") << "\"Who's\"  $Next? "
                                           << "+Who+s+Next+";
    QTest::newRow("tab and newline") << "A\tB\nC"
                                     << "A+B+C";
    QTest::newRow("non-ASCII stays")
        << QString::fromUtf8("Björk Début") << QString::fromUtf8("Björk+Début");
    QTest::newRow("other signs stay") << "AC/DC #1 100%"
                                      << "AC/DC+#1+100%";
}

void tst_CoverPages::cleanSearchText() {
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    // The namespace is needed here: inside the class the plain name would find this slot, which
    // takes no arguments.
    QCOMPARE(CoverPages::cleanSearchText(text), cleaned);
}

void tst_CoverPages::searchUrls() {
    const CoverHosts hosts = testHosts();
    QCOMPARE(StoreProvider::searchUrl(hosts, QStringLiteral("A+B")),
             QStringLiteral("http://store.test:8080/s?search-alias=aps&field-keywords=A+B"));
    QCOMPARE(ImageSearchProvider::searchUrl(hosts, QStringLiteral("A+B")),
             QStringLiteral("http://pics.test/images?as_q=A+B&safe=images&as_st=y&tbs=isch:1,"
                            "isz:ex,iszw:300,iszh:300,ift:jpg"));
    // A "%1" inside the search text is not a second placeholder.
    QCOMPARE(StoreProvider::searchUrl(hosts, QStringLiteral("%1%2")),
             QStringLiteral("http://store.test:8080/s?search-alias=aps&field-keywords=%1%2"));
}

void tst_CoverPages::pageTextStopsAtNul() {
    // The length 6 must be given, since without it QByteArray would stop at the NUL itself and the
    // test would prove nothing about pageText. Expected are the three characters before the NUL.
    QCOMPARE(pageText(QByteArray("ab\xe9\0cd", 6)), QString::fromLatin1("ab\xe9"));
    // A lone 0xff is not valid UTF-8. Getting U+00FF back shows that each byte is taken as one
    // Latin-1 character.
    QCOMPARE(pageText(QByteArray("\xff")), QString(QChar(0xff)));
    QCOMPARE(pageText(QByteArray()), QString());
}

void tst_CoverPages::searchCandidates_data() {
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("candidates");

    QTest::newRow("store, two results")
        << int(StoreSearch) << storeResult("dp/1") + "<p>x</p>" + storeResult("dp/2")
        << QStringList{"http://store.test:8080/dp/1", "http://store.test:8080/dp/2"};
    // Only the first candidate is percent-decoded: %20 becomes a blank and %C3%A9 becomes é
    // through UTF-8. The second keeps its %20.
    QTest::newRow("store, first decoded, second as it stands")
        << int(StoreSearch) << storeResult("A%20B%C3%A9") + storeResult("A%20B")
        << QStringList{QString::fromUtf8("http://store.test:8080/A Bé"),
                       "http://store.test:8080/A%20B"};
    // Matching ignores case, but the address comes back in the case of the page.
    QTest::newRow("store, case does not matter")
        << int(StoreSearch)
        << "<A HREF=\"http://STORE.test:8080/dp/9\"><IMG SRC=\"http://img.store.test/IMAGES/x\">"
        << QStringList{"http://STORE.test:8080/dp/9"};
    QTest::newRow("store, a tag between link and picture")
        << int(StoreSearch)
        << "<a href=\"http://store.test:8080/dp/1\"><span>x</span><img src=\"http://"
           "img.store.test/images/I/t.jpg\">"
        << QStringList{};
    QTest::newRow("store, picture from another host")
        << int(StoreSearch)
        << "<a href=\"http://store.test:8080/dp/1\"><img src=\"http://elsewhere/images/t.jpg\">"
        << QStringList{};
    QTest::newRow("store, dots of the host match any character")
        << int(StoreSearch)
        << "<a href=\"http://storeXtest:8080/dp/1\"><img src=\"http://img.store.test/images/\">"
        << QStringList{"http://storeXtest:8080/dp/1"};
    QTest::newRow("store page read with the image search pattern")
        << int(ImageSearch) << storeResult("dp/1") << QStringList{};
    QTest::newRow("image search") << int(ImageSearch)
                                  << imageResult("http://a.test/1.jpg") + "," +
                                         imageResult("http://b.test/2%20x.jpg")
                                  << QStringList{"http://a.test/1.jpg", "http://b.test/2%20x.jpg"};
    // One decoding turns %2520 into %20; a second one would turn that into a blank and break the
    // address.
    QTest::newRow("image search, first decoded once")
        << int(ImageSearch) << imageResult("http://a.test/a%2520b.jpg")
        << QStringList{"http://a.test/a%20b.jpg"};
    QTest::newRow("image search, upper case")
        << int(ImageSearch) << "IMGURL\\X3Dhttp://a.test/1.jpg\\X26"
        << QStringList{"http://a.test/1.jpg"};
    // An address counts only when the escaped & closes it, so a page cut off in the middle gives
    // no half address.
    QTest::newRow("image search, no closing escape")
        << int(ImageSearch) << "imgurl\\x3dhttp://a.test/1.jpg" << QStringList{};
    QTest::newRow("image search page read as a store page")
        << int(StoreSearch) << imageResult("http://a.test/1.jpg") << QStringList{};
    QTest::newRow("empty page") << int(StoreSearch) << QString() << QStringList{};
}

void tst_CoverPages::searchCandidates() {
    QFETCH(int, engine);
    QFETCH(QString, page);
    QFETCH(QStringList, candidates);
    QCOMPARE(candidatesOf(engine, testHosts(), page), candidates);
}

void tst_CoverPages::fifteenMatchesGiveElevenCandidates_data() {
    QTest::addColumn<int>("engine");
    QTest::newRow("store") << int(StoreSearch);
    QTest::newRow("image search") << int(ImageSearch);
}

// Both parsers stop after eleven candidates, however many matches follow. Fifteen results go in,
// so four are left over to show the cut.
void tst_CoverPages::fifteenMatchesGiveElevenCandidates() {
    QFETCH(int, engine);
    QString page;
    QStringList expected;
    for (int i = 1; i <= 15; ++i) {
        // arg() fills the lowest marker, so %25 stays as it is and i = 1 gives p%251. Decoded
        // once, that is p%1, which lets the expected list tell the decoded first entry from the
        // untouched others.
        const QString target = QStringLiteral("p%25%1").arg(i);
        const QString url = engine == StoreSearch ? "http://store.test:8080/" + target
                                                  : "http://pics.test/" + target + ".jpg";
        page += (engine == StoreSearch ? storeResult(target) : imageResult(url)) + "\n";
        if (i <= 11)
            expected << (i == 1 ? QString(url).replace("%25", "%") : url);
    }
    QCOMPARE(candidatesOf(engine, testHosts(), page), expected);
}

void tst_CoverPages::productPictureUrl_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("url");
    // The picture address is decoded as well: %2B comes back as +.
    QTest::newRow("main picture")
        << "<img alt=\"x\" src=\"http://img.store.test/images/I/51a%2B.jpg\" id=\"prodImage\">"
        << "http://img.store.test/images/I/51a+.jpg";
    // The first fitting picture wins, even though only the second has the prodImage id.
    QTest::newRow("first of several")
        << "<img a=1 src=\"http://img.store.test/images/1.jpg\" width=3>"
           "<img a=1 src=\"http://img.store.test/images/2.jpg\" id=\"prodImage\">"
        << "http://img.store.test/images/1.jpg";
    // The character after the closing quote must not be one of >id="prodImage.
    QTest::newRow("tag ends right after src")
        << "<img alt=\"x\" src=\"http://img.store.test/images/1.jpg\">" << QString();
    // The character after the closing quote is the i of id, which is in the excluded set; the
    // blank in the first row is not.
    QTest::newRow("attribute right after src")
        << "<img alt=\"x\" src=\"http://img.store.test/images/1.jpg\"id=\"prodImage\">"
        << QString();
    // Something must stand between the tag name and src, as the alt text does in the first row.
    QTest::newRow("src first in the tag")
        << "<img src=\"http://img.store.test/images/1.jpg\" id=\"prodImage\">" << QString();
    QTest::newRow("picture from the store host")
        << "<img alt=\"x\" src=\"http://store.test:8080/images/1.jpg\" id=\"prodImage\">"
        << QString();
    QTest::newRow("upper case")
        << "<IMG ALT=\"x\" SRC=\"http://IMG.STORE.TEST/IMAGES/1.jpg\" ID=\"prodImage\">"
        << "http://IMG.STORE.TEST/IMAGES/1.jpg";
}

void tst_CoverPages::productPictureUrl() {
    QFETCH(QString, page);
    QFETCH(QString, url);
    QCOMPARE(StoreProvider::pictureUrl(testHosts(), page), url);
}

// A picture needs both a successful reply and a length of at least 5000; 4999 is one too few. A
// missing header arrives as an invalid QVariant and is refused.
void tst_CoverPages::pictureAccepted_data() {
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QVariant>("contentLength");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("4999") << true << QVariant(qint64(4999)) << false;
    QTest::newRow("5000") << true << QVariant(qint64(5000)) << true;
    // This length does not fit in a signed 32-bit integer. Cut down to one it would turn negative
    // and be refused, so it has to be handled as 64 bits.
    QTest::newRow("large") << true << QVariant(qint64(3000000000LL)) << true;
    QTest::newRow("no header") << true << QVariant() << false;
    QTest::newRow("failed, 5000") << false << QVariant(qint64(5000)) << false;
}

void tst_CoverPages::pictureAccepted() {
    QFETCH(bool, succeeded);
    QFETCH(QVariant, contentLength);
    QFETCH(bool, accepted);
    QCOMPARE(CoverPages::pictureAccepted(succeeded, contentLength), accepted);
}

// The same text is turned into a URL in two ways, and the encoded bytes are compared. The two
// differ only for non-ASCII characters in these rows.
void tst_CoverPages::urlForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("asText");
    QTest::addColumn<QByteArray>("asEncoded");
    QTest::newRow("plain") << "http://h.test/a/b.jpg?x=1&y=2"
                           << QByteArray("http://h.test/a/b.jpg?x=1&y=2")
                           << QByteArray("http://h.test/a/b.jpg?x=1&y=2");
    QTest::newRow("blank") << "http://h.test/a b.jpg" << QByteArray("http://h.test/a%20b.jpg")
                           << QByteArray("http://h.test/a%20b.jpg");
    // An escaped percent sign must come through both ways unchanged, neither decoded to %20 nor
    // escaped again to %252520.
    QTest::newRow("escape kept") << "http://h.test/a%2520b.jpg"
                                 << QByteArray("http://h.test/a%2520b.jpg")
                                 << QByteArray("http://h.test/a%2520b.jpg");
    // The letter ö is U+00F6: two bytes, C3 B6, in UTF-8, but the single byte F6 in Latin-1.
    QTest::newRow("non-ASCII: UTF-8 as text, Latin-1 byte as encoded")
        << QString::fromUtf8("http://h.test/s?q=Bj\u00f6rk")
        << QByteArray("http://h.test/s?q=Bj%C3%B6rk") << QByteArray("http://h.test/s?q=Bj%F6rk");
    QTest::newRow("plus and colon")
        << "http://h.test:81/s?q=A+B:C" << QByteArray("http://h.test:81/s?q=A+B:C")
        << QByteArray("http://h.test:81/s?q=A+B:C");
}

void tst_CoverPages::urlForms() {
    QFETCH(QString, text);
    QFETCH(QByteArray, asText);
    QFETCH(QByteArray, asEncoded);
    QCOMPARE(urlFromText(text).toEncoded(), asText);
    QCOMPARE(urlFromEncoded(text).toEncoded(), asEncoded);
}

// No application object is created, as nothing tested here needs an event loop. The .moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(tst_CoverPages)
#include "tst_coverpages.moc"
