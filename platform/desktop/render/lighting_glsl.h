// Fragment shader code the lit passes share, pasted in front of each pass's own main():
//   kFogGlsl       distance fog towards the sky colour (applyFog), for the world and particles;
//   kLightingGlsl  the sun with its shadow map (four filtered taps), the sky-and-ground
//                  ambient and the fog (shade), for primitives and models alike. Needs kFogGlsl
//                  before it.
// The uniforms are the ones the scene renderer sets for every lit program (see ModelLighting).
#pragma once

namespace desktop {

inline constexpr const char* kFogGlsl = R"(
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform int uFogOn;
vec3 applyFog(vec3 c, vec3 world) {
  if (uFogOn == 0) return c;
  float d = length(world - uEye);
  return mix(c, uFogColor, clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0));
}
)";

inline constexpr const char* kLightingGlsl = R"(
uniform sampler2DShadow uShadow;
uniform int uShadowMode;
uniform float uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
float lightAt(vec3 n, vec4 lightPos) {
  if (uShadowMode == 0) return 1.0;
  vec3 p = lightPos.xyz / lightPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.002 * (1.0 - max(dot(n, -uSunDir), 0.0));
  p.z -= bias;
  // Four filtered taps: half a texel apart for hard shadows (clean edges), wider for soft.
  float spread = uShadowMode == 1 ? 0.5 : 1.5;
  float s = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2((i & 1) == 0 ? -spread : spread, i < 2 ? -spread : spread) * uShadowTexel;
    s += texture(uShadow, vec3(p.xy + o, p.z));
  }
  return s * 0.25;
}
// `n` is the normalised normal on the side that faces the eye.
vec3 shade(vec3 base, vec3 n, bool unlit, vec3 world, vec4 lightPos) {
  vec3 c = base;
  if (!unlit) {
    float ndl = max(dot(n, -uSunDir), 0.0);
    vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
    c = base * (amb + uSunColor * ndl * lightAt(n, lightPos));
  }
  return applyFog(c, world);
}
)";

}  // namespace desktop
