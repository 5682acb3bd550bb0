// The mobile service providers and plans of the cellular gateways, and the
// modem strings that follow from a choice of them.
#pragma once

#include <span>
#include <string>

class CDiscoveredDevice;

// Each id is a bit tested against the device's carrier kind.
enum MobileProviderId : int {
    MOBILE_PROVIDER_NONE = -1,  // the carrier kind offers no provider
    MOBILE_PROVIDER_CINGULAR_BLUE = 1,
    MOBILE_PROVIDER_CINGULAR_ORANGE = 2,
    MOBILE_PROVIDER_SPRINT_PCS = 4,
    MOBILE_PROVIDER_VERIZON = 8,
    MOBILE_PROVIDER_CUSTOM = 16,
};

struct CMobileProvider {
    const char* name;     // as the page lists it
    const char* keyword;  // as the RCI document names it
    int id;
    const char* initPrefix;  // null: none
};

struct CMobilePlan {
    const char* name;  // stored as the APN
    const char* key;
};

// The providers in the page's order.
std::span<const CMobileProvider> MobileProviders();
// The row of id, or null.
const CMobileProvider* FindMobileProvider(int id);
// Whether a device of the carrier kind is offered the provider.
bool IsMobileProviderOffered(int carrierKind, int providerId);

// The plans the page offers for the provider, by index; empty for most.
std::span<const CMobilePlan> MobilePlans(int providerId);
// The plan whose name the user types as the APN.
constexpr int MOBILE_CUSTOM_PLAN = 3;  // of Cingular Wireless - Blue
// Whether the choice needs a custom APN name.
bool NeedsCustomApn(int providerId, int plan);

// What the mobile settings page stores in the record for the choice: the
// provider, the APN, and the modem's initialisation and dial strings; the
// custom APN for a choice that needs one, and the login for Cingular
// Wireless - Orange only. Whatever an earlier choice stored goes.
void StoreMobileChoice(CDiscoveredDevice& record, int providerId, int plan,
                       const std::string& customApn, const std::string& userName,
                       const std::string& password);
