#pragma once
// 2x3 affine matrix: x' = a*x + b*y + tx, y' = c*x + d*y + ty. Every
// operation snaps components below 2^-23 in magnitude to exactly 0, so that
// rotations by whole quarter turns stay exact and comparisons stay stable.
#include "geometry/point.h"

namespace velnora {

class CMatrix2D {
public:
    static constexpr float kEpsilon = 1.1920929e-7f; // 2^-23

    float a = 1.0f;
    float b = 0.0f;
    float tx = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float ty = 0.0f;

    constexpr CMatrix2D() = default;
    CMatrix2D(float pa, float pb, float ptx, float pc, float pd, float pty);

    static constexpr CMatrix2D identity() { return CMatrix2D(); }
    static CMatrix2D translation(float x, float y);

    void setIdentity() { *this = CMatrix2D(); }
    // Each of these multiplies on the right: this = this x op.
    void translate(float x, float y);
    void rotate(float degrees); // clockwise on screen
    void scale(float sx, float sy);
    void mirrorX();
    void mirrorY();
    void multiply(const CMatrix2D& right);
    CMatrix2D operator*(const CMatrix2D& right) const;

    float determinant() const { return a * d - b * c; }
    // A singular matrix is returned unchanged.
    CMatrix2D inverse() const;

    TPointF transform(TPointF p) const { return { a * p.x + b * p.y + tx, c * p.x + d * p.y + ty }; }
    TPointF transform(float x, float y) const { return transform(TPointF(x, y)); }

    // Any component differs by 2^-23 or more.
    bool differsFrom(const CMatrix2D& other) const;
    // Differs, but only in tx/ty.
    bool differsOnlyInTranslation(const CMatrix2D& other) const;

    void snap();

    bool operator==(const CMatrix2D&) const = default;
};

} // namespace velnora
