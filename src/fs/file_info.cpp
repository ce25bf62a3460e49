#include "fs/pack_file.h"

#include "bytes/serializer/serializer.h"

namespace velnora {

// Members go under id 0, the form archive indexes store.
void CPackFile::CFileInfo::save(CSerializer& serializer) const
{
    serializer.write(0, archivePath);
    serializer.write(0, offset);
    serializer.write(0, size);
}

void CPackFile::CFileInfo::load(CSerializer& serializer)
{
    serializer.read(0, archivePath);
    serializer.read(0, offset);
    serializer.read(0, size);
}

} // namespace velnora
