// The about box: the application's icon, name and version, the maker's home
// page and support address as links, and the notice lines.
#pragma once

#include <QDialog>

class CHyperLink;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    // Resource path of the application icon shown in the box.
    static constexpr const char* kIconPath = ":/icons/org.example.Tarnwick.svg";

    // Builds the box; run it with exec(). OK, Enter and Esc close it.
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The two links, for their owner and for tests: the web site, and the
    // support address with a "mailto:" target.
    CHyperLink* HomepageLink() const { return m_wndHomepage; }
    CHyperLink* SupportLink() const { return m_wndSupport; }

private:
    CHyperLink* m_wndHomepage = nullptr;
    CHyperLink* m_wndSupport = nullptr;
};
