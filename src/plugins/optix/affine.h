#pragma once
// Double-precision transform helpers that turn object and texture transforms into GPU-ready data:
// an affine transform split into stretch, rotation and translation (L = S Q, row vectors, so the
// stretch acts first) and the rigid part put back together, rotation matrices and quaternions,
// and matrices from three axes or a translation. None of them allocates.

#include "vorn/matrix.h"
#include "vorn/transform.h"
#include "vorn/vector.h"

namespace vorn::optix {

// An unnormalised quaternion, w first (the core's).
using Quaternion = vornQuat;

struct AffineDecomposition {
    vornMatrix S;  // stretch
    Quaternion q;  // rotation
    vornVector t;  // translation

    // out receives the inverse of the stretch (the stretch itself when it is singular); the
    // translation is carried through it and the stretch becomes the identity.
    vornMatrix& removeStretch(vornMatrix& out);
    // out = S, then the rotation, then the translation.
    vornMatrix& compose(vornMatrix& out) const;
};

// Splits M into stretch, proper rotation and translation. A transform whose polar iteration does
// not settle (a singular one) gives the identity for both factors, without a message.
AffineDecomposition decomposeAffine(const vornMatrix& M);

// The quaternion of the rotation in the upper 3 x 3 part of M (w > 0 whenever the trace is
// positive).
Quaternion quaternionFromRotation(const vornMatrix& M);
// The rotation matrix of q (normalised on the way); the zero quaternion gives the identity.
vornMatrix& rotationFromQuaternion(const Quaternion& q, vornMatrix& out);

// The matrix that maps a point p to (p.a, p.b, p.c).
vornMatrix axesMatrix(const vornVector& a, const vornVector& b, const vornVector& c);
vornMatrix translationMatrix(const vornVector& v);

}  // namespace vorn::optix
