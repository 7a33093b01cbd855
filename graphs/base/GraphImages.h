#pragma once
// The image lists the graph windows share: tool-bar icons in three states,
// marker and brush-style pictures, colour swatches, slider and menu icons.
// The pictures are drawn by the program, not loaded from files.

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

namespace zq::graphs {

class TdmGraph : public ui::TDataModule {
  ZQ_CLASS(TdmGraph, ui::TDataModule)
 public:
  explicit TdmGraph(TComponent* Owner);

  ui::TImageList* ImageList;                                // 2, 18 x 18
  ui::TImageList* ImageListMarkers;                         // 8, 15 x 15: marker kinds 0..7
  ui::TImageList* ImageListBrushStyles;                     // 8, 15 x 15
  ui::TImageList* ilIconsGraphWindowColorless;              // 23, 24 x 24: tool bars
  ui::TImageList* ilIconsGraphWindowColorfull;              // 23, 24 x 24: the same, hot
  ui::TImageList* ilIconsGraphWindowDisabled;               // 23, 24 x 24: the same, disabled
  ui::TImageList* ilGraphWindowsIconsOld;                   // 6, 16 x 16
  ui::TImageList* ilIconsGraphWindowSaveAnimationColorless; // 3, 16 x 16
  ui::TImageList* ilGraphWindowSliders;                     // 4, 9 x 10
  ui::TImageList* ilGraphWindowColorsList;                  // 16, 16 x 16: the standard colours
  ui::TImageList* ilIconsGraphWindowPopupMenu16x16;         // 6, 16 x 16
};

// The shared module, made on first use (the windowing layer must be up);
// it lives until the program ends.
TdmGraph& dmGraph();

}  // namespace zq::graphs
