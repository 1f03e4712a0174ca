// The value classes that carry coordinates to the client: CPDFPoint,
// CPDFRect and CPDFFloatRect. Each getter writes the stored value, each
// putter stores the given one unchanged, and every accessor resets the last
// error; none of them touches an engine record.
#pragma once

#include "folvex/com/folvex_ids.h"
#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_object.h"

namespace folvex::com {

// Shared by the three classes' accessors.
class GeometryValues {
 protected:
  // Copies a stored value to the caller. A null pointer gives S_FALSE and no write, with the last
  // error still 0. Both arguments must give the same T, so pairing a SHORT field with a float
  // pointer does not compile.
  template <typename T>
  HRESULT Get(const T& field, T* out) {
    lastError_ = 0;
    if (out == nullptr) return vd::com::S_FALSE;
    *out = field;
    return vd::com::S_OK;
  }
  // The field and the value must have the same type, so no rounding or narrowing can slip in here.
  // Any value is taken, and there is no range check.
  template <typename T>
  HRESULT Put(T& field, T value) {
    lastError_ = 0;
    field = value;
    return vd::com::S_OK;
  }
  HRESULT LastError(SHORT* out) {
    lastError_ = 0;
    if (out == nullptr) return vd::com::S_FALSE;
    *out = lastError_;
    return vd::com::S_OK;
  }
  SHORT lastError_ = 0;
};

// The helper base is inherited privately: clients reach the values only through the interface.
class CPDFPoint final : public vd::com::DispatchObject<CPDFPoint, ICPDFPoint>, GeometryValues {
 public:
  static const vd::com::InterfaceInfo& Interface();
  HRESULT get_x(SHORT* p) override { return Get(x_, p); }
  HRESULT put_x(SHORT v) override { return Put(x_, v); }
  HRESULT get_y(SHORT* p) override { return Get(y_, p); }
  HRESULT put_y(SHORT v) override { return Put(y_, v); }
  HRESULT GetLastError(SHORT* p) override { return LastError(p); }

 private:
  SHORT x_ = 0, y_ = 0;
};

// Holds whole coordinates in 16 bits. The four sides are independent: nothing here orders them, so
// left may exceed right and a reader must allow for that. A new object is all zeros.
class CPDFRect final : public vd::com::DispatchObject<CPDFRect, ICPDFRect>, GeometryValues {
 public:
  static const vd::com::InterfaceInfo& Interface();
  HRESULT get_Left(SHORT* p) override { return Get(left_, p); }
  HRESULT put_Left(SHORT v) override { return Put(left_, v); }
  HRESULT get_Top(SHORT* p) override { return Get(top_, p); }
  HRESULT put_Top(SHORT v) override { return Put(top_, v); }
  HRESULT get_right(SHORT* p) override { return Get(right_, p); }
  HRESULT put_right(SHORT v) override { return Put(right_, v); }
  HRESULT get_bottom(SHORT* p) override { return Get(bottom_, p); }
  HRESULT put_bottom(SHORT v) override { return Put(bottom_, v); }
  HRESULT GetLastError(SHORT* p) override { return LastError(p); }

 private:
  SHORT left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// Keeps fractions that CPDFRect cannot hold, such as 595.28, so a crop box can be read, changed
// and set back without losing its decimals. As in CPDFRect, the sides are not compared with one
// another.
class CPDFFloatRect final : public vd::com::DispatchObject<CPDFFloatRect, ICPDFFloatRect>, GeometryValues {
 public:
  static const vd::com::InterfaceInfo& Interface();
  HRESULT get_fBottom(float* p) override { return Get(bottom_, p); }
  HRESULT put_fBottom(float v) override { return Put(bottom_, v); }
  HRESULT get_fLeft(float* p) override { return Get(left_, p); }
  HRESULT put_fLeft(float v) override { return Put(left_, v); }
  HRESULT get_fRight(float* p) override { return Get(right_, p); }
  HRESULT put_fRight(float v) override { return Put(right_, v); }
  HRESULT get_fTop(float* p) override { return Get(top_, p); }
  HRESULT put_fTop(float v) override { return Put(top_, v); }
  HRESULT GetLastError(SHORT* p) override { return LastError(p); }

 private:
  float left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

}  // namespace folvex::com
