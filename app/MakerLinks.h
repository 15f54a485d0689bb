// The maker's addresses: web site, support mail, online support and download
// pages, and the ownership notice of the about box.
#pragma once

#include <QString>

namespace MakerLinks {

QString Homepage();      // the web site
QString SupportEmail();  // the support mail address, without "mailto:"
QString SupportMailto(); // the same as a "mailto:" address
QString OnlineSupport(); // the online support page
QString Download();      // the download page
QString NoticeLine1();   // the about box's ownership notice
QString NoticeLine2();   // its second line

} // namespace MakerLinks
