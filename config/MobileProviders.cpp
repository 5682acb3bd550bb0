/*
 * Keeps the fixed tables of cellular providers and their plans, and turns a choice from them into
 * the values a device record holds. The lookups hand out spans and pointers into these constant
 * tables, so they stay valid while the program runs. StoreMobileChoice empties the record's mobile
 * fields, finds the provider's row and fills in what that provider uses, joining an APN between
 * the two halves of the modem string where one is needed.
 */
#include "config/MobileProviders.h"

#include "devices/DiscoveredDevice.h"

namespace {

// The device's chat script takes these as written: the backslash sequences
// are its own escapes, not ours.
const char kCingularInitPrefix[] = R"('' AT\046FE1\046K3Q0\046C1+cgdcont=1,\042IP\042,\042)";
// The prefix ends with \042 and this begins with it, so the APN goes between them with nothing
// added: proxy gives \042proxy\042 OK \c.
const char kCingularInitSuffix[] = R"(\042 OK \c)";
const char kGprsDialString[] = "*99#";
const char kCdmaInitString[] = R"(ATE1V1\046C1)";
const char kCdmaDialString[] = "#777";

const CMobileProvider kProviders[] = {
    {"Cingular Wireless - Blue", "cingular_blue", MOBILE_PROVIDER_CINGULAR_BLUE,
     kCingularInitPrefix},
    {"Cingular Wireless - Orange", "cingular_orange", MOBILE_PROVIDER_CINGULAR_ORANGE,
     kCingularInitPrefix},
    {"Sprint PCS", "sprint_pcs", MOBILE_PROVIDER_SPRINT_PCS, nullptr},
    {"Verizon", "verizon", MOBILE_PROVIDER_VERIZON, nullptr},
    {"Custom", "custom", MOBILE_PROVIDER_CUSTOM, nullptr},
};

const CMobilePlan kCingularBluePlans[] = {
    {"Proxy APN", "proxy"},
    {"Public APN", "public"},
    {"Internet APN", "internet"},
    {"Custom APN", "custom"},
};
const CMobilePlan kCingularOrangePlans[] = {{"Custom APN", "custom"}};

}  // namespace

std::span<const CMobileProvider> MobileProviders() {
    return kProviders;
}

const CMobileProvider* FindMobileProvider(int id) {
    for (const CMobileProvider& provider : kProviders) {
        // Ids are compared whole, not as bits: 3 finds no row although rows 1 and 2 exist.
        if (provider.id == id) {
            return &provider;
        }
    }
    return nullptr;
}

bool IsMobileProviderOffered(int carrierKind, int providerId) {
    // The sign test matters: MOBILE_PROVIDER_NONE is -1, all bits set, and would match any nonzero
    // carrier kind. Carrier kind 3 takes ids 1 and 2, but 4 & 3 is 0.
    return providerId > 0 && (providerId & carrierKind) != 0;
}

std::span<const CMobilePlan> MobilePlans(int providerId) {
    switch (providerId) {
        case MOBILE_PROVIDER_CINGULAR_BLUE:
            return kCingularBluePlans;
        case MOBILE_PROVIDER_CINGULAR_ORANGE:
            return kCingularOrangePlans;
        default:
            return {};
    }
}

bool NeedsCustomApn(int providerId, int plan) {
    return (providerId == MOBILE_PROVIDER_CINGULAR_BLUE && plan == MOBILE_CUSTOM_PLAN) ||
           providerId == MOBILE_PROVIDER_CINGULAR_ORANGE;
}

// The strings must not be the record's own fields, which are cleared before the strings are read.
void StoreMobileChoice(CDiscoveredDevice& record, int providerId, int plan,
                       const std::string& customApn, const std::string& userName,
                       const std::string& password) {
    // No other provider's APN or login may reach the device with this one.
    record.m_mobileApn.clear();
    record.m_mobileCustomApn.clear();
    record.m_mobileInitString.clear();
    record.m_mobileDialString.clear();
    record.m_mobileUserName.clear();
    record.m_mobilePassword.clear();

    record.SetMobileProviderId(providerId);
    const CMobileProvider* provider = FindMobileProvider(providerId);
    if (providerId == MOBILE_PROVIDER_NONE || !provider) {
        // Nothing this carrier offers: no provider at all, not the first one.
        record.m_mobileProvider.clear();
        return;
    }
    record.m_mobileProvider = provider->name;

    const std::string prefix = provider->initPrefix ? provider->initPrefix : "";
    switch (providerId) {
        case MOBILE_PROVIDER_CINGULAR_BLUE: {
            const std::span<const CMobilePlan> plans = MobilePlans(providerId);
            // A plan outside the list falls back to row 0, so plan 7 stores Proxy APN with the key
            // proxy; the custom plan is index 3, the last row.
            const CMobilePlan& row =
                plans[plan >= 0 && plan < static_cast<int>(plans.size()) ? static_cast<size_t>(plan)
                                                                         : 0];
            record.m_mobileApn = row.name;
            if (plan == MOBILE_CUSTOM_PLAN) {
                record.m_mobileCustomApn = customApn;
                record.m_mobileInitString = prefix + customApn + kCingularInitSuffix;
            } else {
                record.m_mobileInitString = prefix + row.key + kCingularInitSuffix;
            }
            record.m_mobileDialString = kGprsDialString;
            break;
        }
        case MOBILE_PROVIDER_CINGULAR_ORANGE:
            record.m_mobileApn = kCingularOrangePlans[0].name;
            record.m_mobileCustomApn = customApn;
            // customApn goes into the script as it stands, so the caller must have checked it, as
            // ReadMobile does.
            record.m_mobileInitString = prefix + customApn + kCingularInitSuffix;
            record.m_mobileDialString = kGprsDialString;
            record.m_mobileUserName = userName;
            record.m_mobilePassword = password;
            break;
        case MOBILE_PROVIDER_SPRINT_PCS:
        // Verizon runs the same CDMA network access as Sprint PCS and takes the
        // same modem initialisation.
        case MOBILE_PROVIDER_VERIZON:
            record.m_mobileInitString = kCdmaInitString;
            record.m_mobileDialString = kCdmaDialString;
            break;
        // The Custom provider ends here with its name stored and both modem strings empty.
        default:
            break;
    }
}
