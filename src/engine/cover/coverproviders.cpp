/*
 * Maps a service number to its name and its provider through one constant table. name() and make()
 * both check the number with known() before they index the table, and known() takes its upper
 * bound from count(), so the three agree on which numbers exist.
 */
#include "cover/coverproviders.h"

#include "cover/deezerprovider.h"
#include "cover/imagesearchprovider.h"
#include "cover/itunesprovider.h"
#include "cover/musicbrainzprovider.h"
#include "cover/storeprovider.h"

namespace {

using Name = QString (*)();
using Make = std::unique_ptr<CoverProvider> (*)(CoverRequests&, const CoverHosts&, CoverSize);

// Gives each provider class a plain function of the same signature, whose address fits
// Entry::make.
template <typename Provider>
std::unique_ptr<CoverProvider> made(CoverRequests& requests, const CoverHosts& hosts,
                                    CoverSize size) {
    return std::make_unique<Provider>(requests, hosts, size);
}

struct Entry {
    // A static function of the class, so a name can be read without building a provider.
    Name name;
    Make make;
};

// The preferences' order, which the settings file's numbers follow: append, never reorder.
const Entry services[] = {
    {&StoreProvider::serviceName, &made<StoreProvider>},
    {&ImageSearchProvider::serviceName, &made<ImageSearchProvider>},
    {&MusicBrainzProvider::serviceName, &made<MusicBrainzProvider>},
    {&ITunesProvider::serviceName, &made<ITunesProvider>},
    {&DeezerProvider::serviceName, &made<DeezerProvider>},
};

bool known(int service) {
    return service >= 0 && service < CoverProviders::count();
}

} // namespace

namespace CoverProviders {

int count() {
    // Taken from the table, so an appended entry is in range at once; with five entries, 4 is the
    // last number accepted and 5 or -1 gives an empty name and a null provider.
    return int(std::size(services));
}

QString name(int service) {
    return known(service) ? services[service].name() : QString();
}

std::unique_ptr<CoverProvider> make(int service, CoverRequests& requests, const CoverHosts& hosts,
                                    CoverSize size) {
    return known(service) ? services[service].make(requests, hosts, size) : nullptr;
}

} // namespace CoverProviders
