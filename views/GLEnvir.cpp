/*
 * Converts colours between packed integers and float channels and sends materials and lights to
 * fixed-function OpenGL. ApplyMaterial and TLight::Compile change the state of the current GL
 * context, so one has to be current when they are called; the other functions only fill values.
 */
#include "views/GLEnvir.h"

#include <GL/gl.h>

#include <cmath>

namespace zq::views {

// Alpha, C[3], keeps its value, so the caller has to have set it.
void ColorToGLColor(TGLColor& C, TColor Color) {
  const TGLColor c = graphics::ColorToGLColor(uint32_t(Color));
  C[0] = c[0];
  C[1] = c[1];
  C[2] = c[2];
}

void SetGLColor(TGLColor& C, float Red, float Green, float Blue, float Alpha) { C = {Red, Green, Blue, Alpha}; }

// Red is the lowest byte and alpha is dropped: (1, 0.5, 0) gives 255 + 256 * 128 = 33023. Channels
// must lie in 0 to 1, as a larger one would carry into the next byte.
TColor GLColorToColor(const TGLColor& C) {
  auto channel = [](float v) { return int64_t(std::nearbyint(double(v) * 255)); };
  return TColor(channel(C[0]) + 256 * channel(C[1]) + 65536 * channel(C[2]));
}

void InitDefMaterial(TMaterial& M) {
  M.Name = "DefMaterial";
  ColorToGLColor(M.Diffuse, 0x006380A6);
  ColorToGLColor(M.Specular, 0x006380A6);
  ColorToGLColor(M.Emission, 0);
  ColorToGLColor(M.Ambient, 0);
  M.Shininess = 10;
  M.Transparency = 1.0;
  M.Texture = false;
}

void SetMaterialColors(TMaterial& M, float Red, float Green, float Blue, float Alpha) {
  M.Diffuse = M.Specular = M.Emission = M.Ambient = TGLColor{Red, Green, Blue, Alpha};
}

void ApplyMaterial(const TMaterial& M) {
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, M.Ambient.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, M.Diffuse.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, M.Specular.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, M.Emission.data());
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, M.Shininess);
  // Transparency only decides whether to blend; the degree comes from the fragment's alpha. Both
  // branches set the state, so nothing remains from the material before.
  if (M.Transparency != 1) {
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  }
  if (M.Texture)
    glEnable(GL_TEXTURE_2D);
  else
    glDisable(GL_TEXTURE_2D);
}

void TLight::Compile() {
  // In OpenGL a w of 0 makes a directional light and 1 one with a place.
  Position[3] = Spot ? 1.0f : 0.0f;
  const GLenum light = GLenum(GL_LIGHT0 + Name);
  const float ambient[4] = {0, 0, 0, 1}, specular[4] = {1, 1, 1, 1};
  glLightfv(light, GL_AMBIENT, ambient);
  glLightfv(light, GL_SPECULAR, specular);
  glLightf(light, GL_SPOT_CUTOFF, float(SpotAngle));
  glLightfv(light, GL_DIFFUSE, Diffuse.data());
  // OpenGL transforms position and spot direction by the modelview matrix current at this call, so
  // that matrix has to be set first.
  glLightfv(light, GL_POSITION, Position.data());
  glLightfv(light, GL_SPOT_DIRECTION, Direction.data());
}

TMaterial ColouredMaterial(TColor Color) {
  TMaterial m;
  InitDefMaterial(m);
  ColorToGLColor(m.Diffuse, Color);
  // Emission shows the colour even where no light falls.
  ColorToGLColor(m.Emission, Color);
  SetGLColor(m.Specular, 0, 0, 0, m.Specular[3]);
  SetGLColor(m.Ambient, 0, 0, 0, m.Ambient[3]);
  return m;
}

}  // namespace zq::views
