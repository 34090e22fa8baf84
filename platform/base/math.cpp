/*
 * Builds, converts, compares and blends rotation quaternions. Angles go in and come out in
 * degrees, while the trigonometry runs in radians. euler() multiplies three angleAxis() turns, and
 * eulerAngles() undoes that order, so the two must change together. slerp() picks the nearer sign
 * and leaves the blending to slerpUnclamped().
 */
#include "platform/base/math.h"

#include <algorithm>

namespace engine {

Quat Quat::angleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.normalized();
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::euler(Vec3 d) {
  // Applied to a vector: Z first, then X, then Y, so q = qy * qx * qz.
  return angleAxis(d.y, {0, 1, 0}) * angleAxis(d.x, {1, 0, 0}) * angleAxis(d.z, {0, 0, 1});
}

static float wrap360(float a) {
  // fmod keeps the sign, so -30 becomes 330. A tiny negative can round up to 360 after the
  // addition; the last test turns that into 0.
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f - 1e-4f) a = 0;
  return a;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): q = qy * qx * qz (YXZ intrinsic).
  Quat q = normalized();
  float sinp = 2.0f * (q.w * q.x - q.y * q.z);
  // Rounding can push the sine just past 1, where asin would give NaN.
  sinp = std::clamp(sinp, -1.0f, 1.0f);
  float pitch = std::asin(sinp);
  float yaw, roll;
  // Starts about 0.26 degrees from a pitch of ±90, where yaw and roll turn about the same axis.
  if (std::fabs(sinp) > 0.99999f) {
    // Gimbal lock: fold roll into yaw.
    yaw = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    roll = 0;
  } else {
    yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  // Each length is taken once (this runs for every walking animal every frame); the results
  // are those of normalising and measuring again.
  float fl = forward.length();
  // Written as a negation so that a NaN length also returns here.
  if (!(fl > 1e-9f)) return {};
  Vec3 f = forward / fl;
  Vec3 r = cross(up, f);
  float rl = r.length();
  // `up` is zero or parallel to forward, so another axis has to supply the right vector.
  if (rl < 1e-6f) {
    r = cross(Vec3{0, 0, 1}, f);
    rl = r.length();
  }
  if (rl < 1e-6f) {
    r = {1, 0, 0};
    rl = 1;
  }
  r = r / rl;
  Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times a component that cannot be near zero. A half turn about Y
  // has trace -1 and m11 = 1, giving s = 4 and q = (0, 1, 0, 0).
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

float dot(Quat a, Quat b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float angle(Quat a, Quat b) {
  float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  // One float step below 1 would otherwise read as about 0.04 degrees.
  return d > 1.0f - 1e-7f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat slerpUnclamped(Quat a, Quat b, float t) {
  float d = dot(a, b);
  if (d > 0.9995f || d < -0.9995f) {
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
           a.w + (b.w - a.w) * t};
    return r.normalized();
  }
  float th = std::acos(std::clamp(d, -1.0f, 1.0f));
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .normalized();
}

Quat slerp(Quat a, Quat b, float t) {
  // q and -q are the same rotation; negating b takes the shorter arc.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return slerpUnclamped(a, b, t);
}

}  // namespace engine
