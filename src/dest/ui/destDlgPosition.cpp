/*
 * Passes Qt's own geometry bytes to and from one binary registry value per dialog, and leaves the
 * dialog as it is when the key cannot be opened.
 */
#include "destDlgPosition.h"

#include <QByteArray>
#include <QWidget>

#include "CRegistry.h"

namespace {

constexpr const kyWChar* kPositionsKey =
    u"Software\\Vantoria Applications\\Mirelta\\CMireltaApp-resizable-dialog-positions: 1.5.4";

}  // namespace

void destRestorePosition(QWidget* dialog, const kyWChar* entry)
{
  CRegistry reg;
  if (!reg.Open(kPositionsKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE))
    return;
  CRegEntry& e = reg[entry];
  const int n = e.GetBinaryLength();
  // Nothing is stored yet, so the dialog keeps its default size and place.
  if (n <= 0)
    return;
  QByteArray bytes(n, '\0');
  e.GetBinary(bytes.data(), n);
  dialog->restoreGeometry(bytes);  // refuses what is not a geometry
}

void destSavePosition(const QWidget* dialog, const kyWChar* entry)
{
  // Saving may create the key; restoring only asks for read access.
  CRegistry reg(CREG_CREATE);
  if (!reg.Open(kPositionsKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY))
    return;
  const QByteArray bytes = dialog->saveGeometry();
  reg[entry].SetBinary(bytes.constData(), int(bytes.size()));
}
