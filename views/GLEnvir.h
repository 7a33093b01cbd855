#pragma once
// Lights, materials and colours of the OpenGL views: the conversions
// between a colour 0x00BBGGRR and the graphics library's four floats, the
// default material, and what a light and a material set in the current
// OpenGL context (fixed-function lighting).

#include <array>
#include <cstdint>

#include "graphics/GraphicElement.h"

namespace zq::views {

using graphics::TGLColor;
using graphics::TMaterial;
using TColor = int32_t;

// Red, green and blue of the colour as 0..1; alpha is left as it is.
void ColorToGLColor(TGLColor& C, TColor Color);
void SetGLColor(TGLColor& C, float Red, float Green, float Blue, float Alpha);
// Each of the three channels times 255, rounded to the nearest integer
// (halves to the even neighbour), as red + 256 green + 65536 blue.
TColor GLColorToColor(const TGLColor& C);
// The default material: "DefMaterial", diffuse and specular 0x006380A6,
// emission and ambient black, shininess 10, opaque, no texture; the alpha
// channels are left as they are.
void InitDefMaterial(TMaterial& M);
// Diffuse, specular, emission and ambient := the same four values.
void SetMaterialColors(TMaterial& M, float Red, float Green, float Blue, float Alpha);
// Sets the material of front and back faces in the current context; any
// transparency other than exactly 1 switches blending and the alpha test on,
// 1 switches them off; texturing follows the material's texture flag.
void ApplyMaterial(const TMaterial& M);

// A material of one colour: diffuse and emission Color, specular and
// ambient black.
TMaterial ColouredMaterial(TColor Color);

// A light of a view; the OpenGL light is GL_LIGHT0 + Name.
class TLight {
 public:
  explicit TLight(int Number) : Name(Number) {}
  int Name;
  TGLColor Diffuse{1, 1, 1, 0};
  std::array<float, 4> Position{0, 0, 10, 0};
  std::array<float, 3> Direction{0, 0, -1};
  bool Spot = false;
  int SpotAngle = 90;
  // Sets the light in the current context: a spot light is a point light,
  // any other one shines along its position's direction (w = 0); ambient
  // black, specular white, the spot cut-off, the diffuse colour, the
  // position and the spot direction.
  void Compile();
};

}  // namespace zq::views
