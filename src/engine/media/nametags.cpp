/*
 * Fills names from ID3v1 or RIFF INFO through TagLib's property map; a null tag leaves the names
 * untouched.
 */
#include "media/nametags.h"

#include "media/tagreader.h"

#include <taglib/id3v1tag.h>
#include <taglib/infotag.h>
#include <taglib/tpropertymap.h>

void Id3v1Tags::readNames(ID3Tags* tags) const {
    if (m_tag)
        TagReader::fillFrom(*tags, m_tag->properties());
}

void RiffInfoTags::readNames(ID3Tags* tags) const {
    if (m_tag)
        TagReader::fillFrom(*tags, m_tag->properties());
}
