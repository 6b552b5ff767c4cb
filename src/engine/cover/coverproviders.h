#pragma once

#include "cover/coverprovider.h"

#include <QString>

#include <memory>

/// The cover services the program knows, in the order of the preferences' list: a service's
/// number there is what the settings file keeps ("SearchEngine") and what an album may ask for.
namespace CoverProviders {

/// How many services there are; their numbers run from 0.
int count();
/// The name of the service numbered service, as the preferences list it; empty for a number
/// that is none of them.
QString name(int service);
/// A provider for the service numbered service, sending its requests through requests; none for
/// a number that is none of them.
std::unique_ptr<CoverProvider> make(int service, CoverRequests& requests, const CoverHosts& hosts,
                                    CoverSize size);

} // namespace CoverProviders
