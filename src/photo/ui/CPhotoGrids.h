// The controls inside the photo panes: the report grid of all photos
// (CPhotoGridListWnd), the grid of one photo's camera data
// (CPhotoPropGridWnd) and the window that paints the current photo
// (CImgViewer). The cell texts are free functions so they can be checked
// without a window.
#pragma once

#include <QImage>
#include <QTableView>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "evSubscription.h"
#include "photoGridBase.h"
#include "kyWStr.h"

class CPhoto;
class QStandardItemModel;
namespace plat {
class Image;
}

// A coordinate in the options' unit: 0 degrees, minutes and seconds
// ("33°51'24"S"), otherwise signed decimal degrees ("-33.856800", followed by
// a degree sign when withDegreeSign). kind: 1 longitude, 2 latitude.
kyWStr_C photoCoordText(double value, int kind, int unit, bool withDegreeSign);
// "1/125 sec" for 125, "2 sec" for -2, "0 sec" for 0.
kyWStr_C photoExposureText(int32_t exposure);
// The pixels of a picture as a QImage sharing them (valid while the picture is).
QImage photoQImage(const plat::Image& image);
// What the panes show for a photo whose file is missing, drawn without it: a
// grey card, crossed out, of the size asked for.
QImage photoMissingPicture(const QSize& size);
// The colours of that card, for the checks of what a pane drew.
constexpr QRgb kPhotoMissingCard = 0xffd4d4d4;
constexpr QRgb kPhotoMissingCross = 0xffa03030;

class CPhotoGridListWnd : public CFocusAnnouncingGrid {
public:
  explicit CPhotoGridListWnd(QWidget* parent = nullptr);

  void UpdateContents();
  void Clear(bool redraw);
  void ResetLocalizedResources();
  void SelectPhoto(CPhoto* photo);
  int GetSelectedPhotos(std::vector<CPhoto*>& list) const;
  CPhoto* GetFocusedPhoto() const;
  QStandardItemModel* Model() const { return m_model; }
  int32_t GetListenerId() const { return m_events.Id(); }

protected:
  void i_AnnounceFocused() override;

private:
  void i_SetHeaders();

  QStandardItemModel* m_model;
  evSubscription_C m_events;
};

class CPhotoPropGridWnd : public QTableView {
public:
  explicit CPhotoPropGridWnd(QWidget* parent = nullptr);
  void Clear();
  void ShowPhoto(CPhoto* photo);
  void ResetLocalizedResources();
  QStandardItemModel* Model() const { return m_model; }

private:
  QStandardItemModel* m_model;
};

class CImgViewer : public QWidget {
public:
  explicit CImgViewer(QWidget* parent = nullptr);
  void Redraw() { update(); }
  // The picture's rectangle and the border width for a client size and a
  // picture size; an empty rectangle when nothing is drawn.
  static QRect PictureRect(const QSize& client, const QSize& picture, int* border);

protected:
  void paintEvent(QPaintEvent* event) override;
};
