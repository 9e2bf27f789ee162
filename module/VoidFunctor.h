// VoidFunctor: a host menu command that calls one member function of one object.
#pragma once

#include "host/Commands.h"

template <typename T>
class VoidFunctor final : public CommandFunctor {
  public:
    using Method = void (T::*)();

    VoidFunctor(T* object, Method method) : mObject(object), mMethod(method) {}
    ~VoidFunctor() override = default;

    void operator()(int, const wxEvent*) override { (mObject->*mMethod)(); }

  private:
    T* mObject;
    Method mMethod;
};
