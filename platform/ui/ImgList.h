#pragma once
// Image lists: pictures of one size, drawn by index on buttons, menus, tabs
// and list items.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

#include <QImage>

class QIcon;

namespace zq::ui {

enum TColorDepth { cdDefault, cd32Bit };
enum TDrawingStyle { dsNormal, dsTransparent };

class TImageList : public TComponent {
  ZQ_CLASS(TImageList, TComponent)
 public:
  explicit TImageList(TComponent* Owner);
  TImageList(TComponent* Owner, int Width, int Height);
  ~TImageList() override;

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  // Changing the size empties the list.
  void SetSize(int Width, int Height);
  int Count() const { return int(fImages.size()); }
  TColorDepth ColorDepth = cdDefault;
  TDrawingStyle DrawingStyle = dsNormal;

  // Adds a picture (scaled to the list's size); returns its index.
  int Add(const TBitmap& Image);
  // Adds a picture whose MaskColor pixels are transparent.
  int AddMasked(const TBitmap& Image, TColor MaskColor);
  void Replace(int Index, const TBitmap& Image);
  // A picture drawn from the built-in icon Name (platform/ui/Icons.h).
  int AddIcon(const std::string& Name, const TBitmap& Image);
  void ReplaceByIcon(int Index, const std::string& Name, const TBitmap& Image);
  // The built-in icon a picture was drawn from; empty for other pictures.
  const std::string& IconName(int Index) const;
  void Delete(int Index);
  void Clear();
  // The picture of Index into Bitmap (resized to the list's size).
  bool GetBitmap(int Index, TBitmap& Bitmap) const;
  void Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled = true) const;
  QIcon Icon(int Index) const;
  const QImage& Image(int Index) const;

 private:
  int fWidth = 16, fHeight = 16;
  std::vector<QImage> fImages;
  std::vector<std::string> fNames;
};

// Appends to List one tool-button picture per sign: the sign (a letter or
// a symbol) in bold navy on silver, at the list's size.
void AddSignPictures(TImageList& List, std::initializer_list<const char*> Signs);

}  // namespace zq::ui
