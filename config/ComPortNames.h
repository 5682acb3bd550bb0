// Where a port gives back the COM port name it had reserved. The COM port
// database registers itself here when the program starts.
#pragma once

#include <string>

class IComPortNames {
public:
    virtual ~IComPortNames() = default;
    virtual bool ReleasePort(const std::string& name) = 0;
};

void SetComPortNames(IComPortNames* names);
IComPortNames* GetComPortNames();
