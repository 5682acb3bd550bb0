#pragma once

#include "config/DataVisitor.h"
#include "config/Object.h"

// The base of every configuration class that takes part in a rendering.
class CBaseData : public CObject {
public:
    const char* ClassName() const override { return "CBaseData"; }
    virtual void Accept(CDataVisitor&) {}
};
