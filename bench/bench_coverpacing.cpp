// What an album that no service knows costs, with fallback on (MusicBrainz, then iTunes, then
// Deezer, each answering that it has nothing), against loopback servers. Side A puts the three
// services on one server, so that one pace holds for all of them: every request waits its
// second after the last, as it was before each service had its own pace. Side B gives each
// service a server of its own, paced by what it documents. A run fetches a few albums; the cost
// of an album is the time from the start of the second album to the end, per album (the first
// one waits for nobody). The sides alternate (A B A B) over SONVEL_BENCH_ROUNDS rounds
// (default 3); the figures and the ratio's min, median and max are printed.
#include "cover/coverfetcher.h"
#include "httptestserver.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const int albums = 4;

void serveNothing(HttpTestServer& server) {
    server.serve("/ws/2/release/",
                 R"({"created":"2024-05-01T10:00:00.000Z","count":0,"releases":[]})");
    server.serve("/search", R"({"resultCount":0,"results":[]})");
    server.serve("/search/album", R"({"data":[],"total":0})");
}

void pointAt(const HttpTestServer& musicBrainz, const HttpTestServer& iTunes,
             const HttpTestServer& deezer) {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    settings.setValue("CoverHosts/musicbrainz", musicBrainz.url(""));
    settings.setValue("CoverHosts/coverartarchive", musicBrainz.url(""));
    settings.setValue("CoverHosts/itunes", iTunes.url(""));
    settings.setValue("CoverHosts/deezer", deezer.url(""));
    settings.sync();
}

/// Milliseconds per album after the first; -1 when the run went wrong.
double run(bool ownServers) {
    HttpTestServer shared, iTunes, deezer;
    if (!shared.listen() || !iTunes.listen() || !deezer.listen())
        return -1;
    for (HttpTestServer* server : {&shared, &iTunes, &deezer})
        serveNothing(*server);
    if (ownServers)
        pointAt(shared, iTunes, deezer);
    else
        pointAt(shared, shared, shared);

    QTemporaryDir root;
    CoverFetcher fetcher;
    for (int i = 0; i < albums; ++i) {
        const QString folder = root.filePath(QString::number(i));
        QDir().mkpath(folder);
        fetcher.addAlbum({folder, QStringLiteral("Nobody %1").arg(i), QStringLiteral("Nothing"),
                          QStringLiteral("Nobody - Nothing")});
    }
    QElapsedTimer clock;
    qint64 secondStarted = -1;
    QObject::connect(&fetcher, &CoverFetcher::progressChanged, [&](const CoverProgress& p) {
        if (p.done == 1 && secondStarted < 0)
            secondStarted = clock.nsecsElapsed();
    });
    QEventLoop loop;
    QObject::connect(&fetcher, &CoverFetcher::ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    CoverSettings settings;
    settings.service = CoverServices::MusicBrainz;
    settings.fallback = true;
    settings.hosts = storedCoverHosts();
    fetcher.setSettings(settings);
    clock.start();
    fetcher.start();
    loop.exec();
    const qint64 total = clock.nsecsElapsed();
    const int asked =
        int(shared.requests().size() + iTunes.requests().size() + deezer.requests().size());
    if (secondStarted < 0 || asked != 3 * albums)
        return -1;
    return (total - secondStarted) / 1e6 / (albums - 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    const int rounds = qMax(1, qEnvironmentVariableIntValue("SONVEL_BENCH_ROUNDS") > 0
                                   ? qEnvironmentVariableIntValue("SONVEL_BENCH_ROUNDS")
                                   : 3);
    QList<double> ratios, perService;
    for (int round = 1; round <= rounds; ++round) {
        const double shared = run(false);
        const double own = run(true);
        if (shared < 0 || own < 0) {
            std::printf("round %d: a run went wrong\n", round);
            return 1;
        }
        std::printf("round %d: one pace for all %.0f ms per album, a pace per service %.0f ms "
                    "per album\n",
                    round, shared, own);
        ratios << own / shared;
        perService << own;
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(perService.begin(), perService.end());
    std::printf("a pace per service: min %.0f, median %.0f, max %.0f ms per album\n",
                perService.first(), perService.at(perService.size() / 2), perService.last());
    std::printf("ratio per service / one pace: min %.2f, median %.2f, max %.2f "
                "(goal: an album within 1200 ms)\n",
                ratios.first(), ratios.at(ratios.size() / 2), ratios.last());
    return 0;
}
