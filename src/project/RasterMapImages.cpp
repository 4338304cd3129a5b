// Raster map pictures of the open project: grids made, replaced, released
// and read back through the project's image grid store.
#include "RasterMapImages.h"

#include "kyUnicode.h"
#include "platCaseFold.h"
#include "platFileOps.h"
#include "prjImageGrid.h"
#include "qelRecords.h"

qelMap_C* RasterMapImages_C::InsertRasterMap(const kyWChar* imagePath, int* error)
{
  if (error) *error = kErrCreateMap;
  if (!m_store) return nullptr;
  kyWStr_C name = m_store->AllocateName(imagePath);
  if (name.IsEmpty()) return nullptr;
  kyPath_C folder = m_store->GetFolderPath(name.GetBuffer(), true);
  qelMap_C* map = nullptr;
  if (i_SplitImageToGrid(imagePath, folder.GetBuffer()) && m_host)
    map = m_host->CreateMap(name.GetBuffer(), name.GetBuffer());
  if (!map) {
    // No map names this grid: it would only be carried along in the project.
    m_store->Release(name.GetBuffer(), false);
    return nullptr;
  }
  if (error) *error = 0;
  return map;
}

int RasterMapImages_C::ReplaceMapImage(qelMap_C* map, const kyWChar* imagePath)
{
  if (!map || !m_store) return kErrCreateMap;
  kyWStr_C oldGrid(map->GetFile());
  kyWStr_C name = m_store->AllocateName(imagePath);
  if (name.IsEmpty()) return kErrCreateMap;
  kyPath_C folder = m_store->GetFolderPath(name.GetBuffer(), true);
  if (!i_SplitImageToGrid(imagePath, folder.GetBuffer())) {
    m_store->Release(name.GetBuffer(), false);
    return kErrCreateMap;
  }
  map->SetFile(name.GetBuffer(), true);
  // A map whose grid was missing may get its old name back: releasing that
  // name now would release the grid just made.
  if (!plat::EqualNoCase16(std::u16string_view(oldGrid.GetBuffer(), size_t(oldGrid.GetLength())),
                           std::u16string_view(name.GetBuffer(), size_t(name.GetLength()))))
    m_store->Release(oldGrid.GetBuffer(), true);
  return 0;
}

kyPath_C RasterMapImages_C::GetMapImagePath(const qelMap_C* map)
{
  if (!map || !m_store) return kyPath_C();
  kyPath_C folder = m_store->GetFolderPath(map->GetFile(), true);
  if (folder.IsEmpty()) return kyPath_C();
  kyPath_C full = prjGridJoin(folder.GetBuffer(), u"full");
  plat::FileEntry entry;
  if (!plat::Files().Stat(kyWcsToUtf8(full.GetBuffer()), entry)) i_RebuildFullImage(folder.GetBuffer());
  return full;
}

int RasterMapImages_C::RenameMap(qelMap_C* map, const kyWChar* name)
{
  if (map) map->SetName(name, true);
  return 0;
}

int RasterMapImages_C::DeleteRasterMap(qelMap_C* map, bool deleteObjects)
{
  if (!map) return 0;
  if (m_store) m_store->Release(map->GetFile(), true);
  if (m_host) m_host->DeleteMap(map, deleteObjects);
  return 0;
}

bool RasterMapImages_C::i_SplitImageToGrid(const kyWChar* imagePath, const kyWChar* gridFolder)
{
  return prjSplitImageToGrid(imagePath, gridFolder, m_ui);
}

void RasterMapImages_C::i_RebuildFullImage(const kyWChar* gridFolder) { prjRebuildFullImage(gridFolder); }

void RasterMapImages_C::i_ConvertImageFolder(const kyWChar* projectFolder) { prjConvertImageFolder(projectFolder); }

void RasterMapImages_C::i_ExportGridImages(const kyWChar* projectFolder) { prjExportGridImages(projectFolder); }
