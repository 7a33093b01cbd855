#pragma once
// A vector drawn in a 3D view (joint axes, forces, contact normals): its
// arrow picture, colour and scale, where and how it is drawn.

#include <cstdint>
#include <string>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::graphics {

class TGraphicObject;

class TAVector : public TObject {
  ZQ_CLASS(TAVector, TObject)
 public:
  TAVector() = default;

  uint32_t Color() const { return fColor; }
  // Stores the colour (0x00BBGGRR) and gives every element of the arrow
  // picture that colour as diffuse and specular colour, a black emission and
  // shininess 255. Without a picture only the colour is stored.
  void SetColor(uint32_t Value);
  // Stores the colour only; the picture's materials stay as they are.
  void SetColorField(uint32_t Value) { fColor = Value; }
  double cScale() const { return fcScale; }
  void SetcScale(double Value) { fcScale = Value; }

  int32_t GLHandle = 0;
  std::string Name;
  numerics::TVector3 Vector{0.0};
  numerics::TVector3 Position{0.0};
  numerics::TVector3 Shift{0.0};
  // The arrow picture; not owned.
  TGraphicObject* GO = nullptr;
  bool Visible = false;
  TObject* Owner = nullptr;
  int32_t LocalVectorType = 0;
  uint8_t WayDraw = 0;
  bool VolumeStyle = false;
  double RadFactor = 1;

 private:
  uint32_t fColor = 0xC0C0C0;
  double fcScale = 1;
};

}  // namespace zq::graphics
