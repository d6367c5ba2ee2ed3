#pragma once
// The shader device's one program, GLSL ES 1.00 (OpenGL ES 2.0, WebGL 1).
// It computes per vertex what OpenGL 1.1 computes with the state the
// snowfall uses, so that the frames match the classic ones:
//   lighting   light 0 from +z in eye space, diffuse 1, specular and ambient
//              0; a scene ambient of 0.2; ambient and diffuse material the
//              current colour, no specular or emission. So the colour is
//              colour x (0.2 + max(n.z, 0)), clamped, with the colour's
//              alpha. The normal is the modelview's inverse transpose times
//              the vertex normal, not renormalised (GL_NORMALIZE is off).
//   sphere map OpenGL's GL_SPHERE_MAP: u the unit vector from the eye to the
//              vertex, r = u - 2 n (n . u), m = 2 sqrt(rx^2 + ry^2 + (rz +
//              1)^2), (s, t) = (rx / m + 1/2, ry / m + 1/2).
//   colours    the current colour, or each vertex's own where the format
//              has one (the colour array of TexColorPosition).
//   textures   Decal: f (1 - ta) + t ta, alpha fa; Modulate: f t.
//              Untextured without a texture (OpenGL 1.1 with no complete
//              texture bound draws the colour alone).
//   fog        GL_LINEAR on the eye-space depth |z| (Mesa's default fog
//              coordinate): c f + fog (1 - f), f = (end - |z|) / (end -
//              start) clamped to 0..1, after texturing; uFogColor's alpha
//              1 turns it on, uFogRange holds (end, 1 / (end - start)).
// Attribute locations are fixed (kPositionAttribute, ...).

namespace render {

constexpr unsigned kPositionAttribute = 0;
constexpr unsigned kNormalAttribute = 1;
constexpr unsigned kTexCoordAttribute = 2;
constexpr unsigned kColorAttribute = 3;

constexpr const char* kVertexShader = R"(#version 100
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec2 aTexCoord;
attribute vec4 aColor;
uniform mat4 uProjection;
uniform mat4 uModelview;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform bool uVertexColor;
uniform bool uLighting;
uniform bool uSphereMap;
varying vec4 vColor;
varying vec2 vTexCoord;
varying float vFogDepth;
void main() {
  vec4 eye = uModelview * vec4(aPosition, 1.0);
  vFogDepth = abs(eye.z);
  gl_Position = uProjection * eye;
  gl_PointSize = 1.0;
  vec3 n = uNormalMatrix * aNormal;
  vec4 base = uVertexColor ? aColor : uColor;
  vColor = base;
  if (uLighting) {
    vColor = vec4(clamp(base.rgb * 0.2 + base.rgb * max(n.z, 0.0), 0.0, 1.0), base.a);
  }
  vTexCoord = aTexCoord;
  if (uSphereMap) {
    vec3 u = normalize(eye.xyz);
    vec3 r = u - 2.0 * n * dot(n, u);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    m = max(m, 1e-20);
    vTexCoord = vec2(r.x / m + 0.5, r.y / m + 0.5);
  }
}
)";

constexpr const char* kFragmentShader = R"(#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTexture;
uniform bool uTextured;
uniform bool uModulate;
uniform vec4 uFogColor;
uniform vec4 uFogRange;
varying vec4 vColor;
varying vec2 vTexCoord;
varying float vFogDepth;
void main() {
  vec4 c = vColor;
  if (uTextured) {
    vec4 t = texture2D(uTexture, vTexCoord);
    if (uModulate) {
      c = c * t;
    } else {
      c = vec4(mix(c.rgb, t.rgb, t.a), c.a);
    }
  }
  if (uFogColor.a > 0.5) {
    float f = clamp((uFogRange.x - vFogDepth) * uFogRange.y, 0.0, 1.0);
    c = vec4(mix(uFogColor.rgb, c.rgb, f), c.a);
  }
  gl_FragColor = c;
}
)";

}  // namespace render
