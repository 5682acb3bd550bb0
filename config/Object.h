// The small object base of the configuration classes: a virtual
// destructor and a run-time type test.
#pragma once

class CObject {
public:
    virtual ~CObject() = default;
    // The class name, for diagnostics.
    virtual const char* ClassName() const { return "CObject"; }
    template <typename T>
    bool IsKindOf() const {
        return dynamic_cast<const T*>(this) != nullptr;
    }
};
