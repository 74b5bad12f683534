/*
 * Constructs, copies and destroys the script records Vector3D and Quaternion3D. Every constructor,
 * the copy included, calls RegisterScriptObject with the class name, and each destructor calls
 * UnregisterScriptObject, so those two calls bracket each object's lifetime.
 */
#include "script/ScriptVector.h"

#include "core/ScriptObjects.h"

Vector3D::Vector3D() : x(0.0f), y(0.0f), z(0.0f) { RegisterScriptObject(this, "Vector3D"); }
Vector3D::Vector3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) { RegisterScriptObject(this, "Vector3D"); }
Vector3D::Vector3D(const Vector3D& other) : x(other.x), y(other.y), z(other.z) { RegisterScriptObject(this, "Vector3D"); }
Vector3D::~Vector3D() { UnregisterScriptObject(this); }

// The default quaternion has all four components zero, not the identity.
Quaternion3D::Quaternion3D() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) { RegisterScriptObject(this, "Quaternion3D"); }
Quaternion3D::Quaternion3D(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_)
{
    RegisterScriptObject(this, "Quaternion3D");
}
Quaternion3D::Quaternion3D(const Quaternion3D& other) : x(other.x), y(other.y), z(other.z), w(other.w)
{
    RegisterScriptObject(this, "Quaternion3D");
}
Quaternion3D::~Quaternion3D() { UnregisterScriptObject(this); }
