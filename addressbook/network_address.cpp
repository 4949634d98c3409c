/*
 * Tells an address of the secure network by searching it, letter case ignored, for the parts that
 * zelkit names.
 */
#include "addressbook/network_address.h"

#include "zelkit/network_domains.h"

namespace {

bool holds(const QString &address, std::string_view part)
{
    return address.contains(QLatin1String(part.data(), static_cast<qsizetype>(part.size())), Qt::CaseInsensitive);
}

} // namespace

bool iszelvaronadd(const QString &address)
{
    return (holds(address, zelkit::kMedicalMailboxHost) && holds(address, zelkit::kOrganisationDomain))
           || holds(address, zelkit::kNetworkMailDomain);
}
