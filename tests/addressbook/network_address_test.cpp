#include "addressbook/network_address.h"

#include <gtest/gtest.h>

TEST(NetworkAddress, RecognisesTheNetworksDomainsAnywhereInAnyCase)
{
    struct Case
    {
        const char *address;
        bool network;
    };
    const Case cases[] = {
        {"jdupont@zelvaron.fr", true},
        {"JDUPONT@ZELVARON.FR", true},
        {"cabinet@Zelvaron-sante.org", true}, // the network's domain anywhere after an at sign
        {"dr.martin@medical.korvex.fr", true},
        {"DR.MARTIN@Medical.Korvex.FR", true},
        {"dr.martin@medical-est.korvex.fr", true},
        {"dr.martin@mail.korvex.fr", false}, // the organisation without its medical mailboxes
        {"dr.martin@korvex.fr", false},
        {"dr.martin@medical.example.org", false}, // medical mailboxes of someone else
        {"zelvaron@example.org", false},
        {"x@example.org", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iszelvaronadd(QString::fromUtf8(c.address)), c.network) << c.address;
}
