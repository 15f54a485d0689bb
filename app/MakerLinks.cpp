// The maker's addresses, all on reserved example domains.
#include "MakerLinks.h"

namespace MakerLinks {

// Each of these returns a fixed literal, with no settings or lookup behind it.
QString Homepage()
{
    return QStringLiteral("https://tarnwick.example.org/");
}

QString SupportEmail()
{
    return QStringLiteral("support@tarnwick.example.org");
}

// Built from SupportEmail(), so changing the address there also changes this link.
QString SupportMailto()
{
    return QStringLiteral("mailto:") + SupportEmail();
}

// The domain is spelled out again here and in Download(), so a new domain must be changed in all
// three.
QString OnlineSupport()
{
    return QStringLiteral("https://tarnwick.example.org/support/");
}

QString Download()
{
    return QStringLiteral("https://tarnwick.example.org/download/");
}

QString NoticeLine1()
{
    return QStringLiteral("Copyright (C) 2026 Veltrane Corporation.");
}

QString NoticeLine2()
{
    return QStringLiteral("All rights reserved.");
}

} // namespace MakerLinks
