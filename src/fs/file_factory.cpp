/*
 * Each create() returns a new, unopened file bound to this factory's context.
 */
#include "fs/file_factory.h"

#include "fs/velnora_pack_file.h"

namespace velnora {

std::shared_ptr<CFile> CFileFactory::create() const { return std::make_shared<CFile>(m_context); }

std::shared_ptr<CFile> CVelnoraPackFileFactory::create() const { return std::make_shared<CVelnoraPackFile>(m_context); }

} // namespace velnora
