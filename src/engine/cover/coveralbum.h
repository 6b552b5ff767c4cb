#pragma once

#include "settings/runsettings.h"

#include <QMetaType>
#include <QString>

#include <optional>

/// One album folder the cover fetcher is asked to find a cover.jpg for.
struct CoverAlbum {
    QString folder;
    QString artist;
    QString album;
    /// How the album is shown in the progress and the log ("Artist - Album").
    QString displayName;
    /// The service asked for this album; -1 takes the run's (CoverSettings::service).
    int service = -1;
    /// The album has a picture of its own (a folder.jpg, or a front cover in every file): it
    /// is counted as present and no service is asked.
    bool hasPicture = false;

    /// What the page services search for: the album's name, then the artist's.
    QString searchText() const;
};

/// The size of picture a user asks for, where a service offers several: Standard about
/// 500 px, Large about 1200 px, Largest the largest offered.
using CoverSize = RunSettings::CoverSize;

/// What a run of the cover fetcher is asked to do.
struct CoverSettings {
    /// The service asked first, by its index in the preferences (0 to 4).
    int service = 0;
    /// Whether the other JSON services are asked when the chosen one finds no cover.
    bool fallback = true;
    CoverSize size = CoverSize::Standard;
    /// Where the services are.
    CoverHosts hosts;
    /// The saved covers go to a review before the run ends; without one every cover is kept.
    bool review = false;
};

/// At most count requests to one service within any windowMs; count 0 sets no limit.
struct CoverPace {
    int count = 0;
    int windowMs = 0;
};

/// The waits of the cover fetcher, kept by the fetcher's clock (CoverFetcher::setClock).
struct CoverTimings {
    /// How long one request may go without its answer.
    int requestTimeoutMs = 15000;
    /// A pace of a test's own for a service's host; unset, the service keeps its own (its
    /// provider's).
    std::optional<CoverPace> musicBrainz;
    std::optional<CoverPace> iTunes;
    std::optional<CoverPace> deezer;
    std::optional<CoverPace> coverArtArchive;
    /// The wait after a busy answer (its Retry-After, or the default) is multiplied by this.
    double retryScale = 1.0;
};

/// Where a cover run stands, as the status display shows it.
struct CoverProgress {
    /// The album being fetched now; empty between albums and after the last.
    QString album;
    int toDo = 0;
    int notFound = 0;
    int alreadyPresent = 0;
    int done = 0;
    int total = 0;
};

Q_DECLARE_METATYPE(CoverProgress)
