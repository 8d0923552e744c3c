#pragma once
// The 3-D placement of display objects: a 4x4 matrix stored row by row acting on column
// vectors (translation in elements 3, 7, 11), with its quaternion and vector helpers.
namespace vecta {

class Matrix;

struct vector3df {
    float x = 0, y = 0, z = 0;
    vector3df() = default;
    vector3df(float px, float py, float pz) : x(px), y(py), z(pz) {}
    void normalize();
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    Quaternion() = default;
    Quaternion(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
    // False (and the identity) when the length is too small to divide by.
    bool normalize();
    void setAngleAxis(float angleDegrees, float ax, float ay, float az);
};

class Transform {
public:
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Transform() = default;
    explicit Transform(Matrix const& matrix);

    float& at(int row, int col) { return m[row * 4 + col]; }
    float at(int row, int col) const { return m[row * 4 + col]; }

    void postMultiply(Transform const& t);
    void postTranslate(float x, float y, float z);
    void postRotateQuat(float x, float y, float z, float w);
    // A singular matrix is not detected: its inverse holds non-finite values.
    void invert();
    void transform(vector3df* points, int count) const;
};

bool validateTypes();

} // namespace vecta
