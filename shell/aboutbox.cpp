/*
 * Builds and shows a modal box with version, rights, contact lines and a scrolling list of library
 * credits beside a picture painted in code. The work is split in two: the constructor lays out the
 * widgets and leaves the version, rights and credits fields empty, and OnInitDialog fills those
 * three. DoModal runs OnInitDialog before handing over to the base class, with m_bInitialised
 * guarding against a second fill. The credits text is assembled from one static table, so a
 * library added there appears in the box without further change.
 */
#include "shell/aboutbox.h"

#include "transcript/shellservices.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The program links libraries under the GNU AGPL (MuPDF, jbig2dec), and is
// itself licensed so.
constexpr char kRightsNotice[] = "Copyright (C) Quovella. Licensed under the GNU AGPL, version 3 or later.";
constexpr char kLicenceGrant[] =
    "This program is free software: you can redistribute it and/or modify it under the terms of the GNU "
    "Affero General Public License as published by the Free Software Foundation, either version 3 of the "
    "License, or (at your option) any later version (AGPL-3.0-or-later).\r\n"
    "It is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the implied "
    "warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU Affero General Public "
    "License for more details: its full text is the file LICENSE at the top of the program's source.\r\n";
constexpr char kMakerName[] = "Quovella";
constexpr char kMakerWeb[] = "https://www.quovella.example";
constexpr char kMakerSupport[] = "Support: +1 555 0100";
// The sentence has no end of its own: the label sits directly above the credits box, whose first
// lines complete it.
constexpr char kIncludes[] = "This product includes software developed by";
// The two acknowledgements the product has always carried, first.
constexpr char kCredits[] =
    "The FreeImage project: this software uses the FreeImage open source image library, used under the "
    "FreeImage Public License (FIPL), version 1.0.\r\n"
    "The makers of the document viewer kit: it is based in part on the work of the Independent JPEG Group.\r\n";

// The <package> part is literal text for the reader. It survives because the credits go in through
// setPlainText, which does not interpret markup.
constexpr char kLicenceTexts[] =
    "The full licence texts are installed with each library, in /usr/share/doc/<package>/copyright. "
    "The libraries above use further libraries of their own (Qt: HarfBuzz, ICU, fontconfig, the X11 and xcb "
    "libraries; FreeImage: libpng, libwebp, OpenEXR, LibRaw, JPEG XR), under the licences given there.\r\n";

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order is the order of the printed list.
const std::vector<CLibraryCredit>& CViewerAboutBoxDlg::LibraryCredits()
{
    // Each entry gives a name, a list of library name beginnings, the licence and a notice.
    // CreditsText prints the name, licence and notice but not the list, so a change to the list
    // alone does not show in the box.
    static const std::vector<CLibraryCredit> credits = {
        {"Qt 6 (Core, GUI, Widgets, Print Support, Multimedia)", {"libQt6"},
         "GNU Lesser General Public License, version 3",
         "Copyright (C) The Qt Company Ltd. and other contributors. Qt is linked dynamically; its source is that "
         "of the Debian packages qt6-base and qt6-multimedia."},
        {"GStreamer", {"libgst"}, "GNU Lesser General Public License, version 2.1 or later",
         "Copyright (C) Erik Walthinsen, Wim Taymans and the GStreamer contributors. Qt Multimedia plays the "
         "video through it, loaded at run time."},
        {"MuPDF", {"libmupdf"}, "GNU Affero General Public License, version 3 or later",
         "Copyright (C) Artifex Software, Inc. Built into the program's PDF layer (libqvpdf.so)."},
        {"jbig2dec", {"libjbig2dec"}, "GNU Affero General Public License, version 3 or later",
         "Copyright (C) Artifex Software, Inc."},
        {"LibTIFF", {"libtiff"}, "the LibTIFF licence",
         "Copyright (c) 1988-1997 Sam Leffler. Copyright (c) 1991-1997 Silicon Graphics, Inc."},
        {"FreeImage", {"libfreeimage"}, "FreeImage Public License (FIPL), version 1.0",
         "This software uses the FreeImage open source image library; see https://freeimage.sourceforge.io."},
        {"libxml2", {"libxml2"}, "MIT licence", "Copyright (C) 1998-2012 Daniel Veillard. All rights reserved."},
        {"SQLite", {"libsqlite3"}, "public domain", "SQLite is in the public domain."},
        {"mdbtools (libmdb)", {"libmdb"}, "GNU Lesser General Public License, version 2 or later",
         "Copyright (C) 2000-2021 Brian Bruns, Evan Miller and the mdbtools contributors. Reads the transcript "
         "manager's database."},
        {"libpq (PostgreSQL)", {"libpq"}, "the PostgreSQL Licence",
         "Portions Copyright (c) 1996-2024, The PostgreSQL Global Development Group. Portions Copyright (c) 1994, "
         "The Regents of the University of California."},
        {"log4cpp", {"liblog4cpp"}, "GNU Lesser General Public License, version 2.1",
         "Copyright (C) 2000-2002 LifeLine Networks BV and the log4cpp contributors."},
        {"libarchive", {"libarchive"}, "BSD 2-clause licence",
         "Copyright (c) 2003-2018 Tim Kientzle and the libarchive contributors. Reads exchange packages."},
        {"zlib", {"libz.so"}, "zlib licence", "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler."},
        {"libdeflate", {"libdeflate"}, "MIT licence",
         "Copyright 2016 Eric Biggers. Computes the transcript files' checksums."},
        {"libuuid (util-linux)", {"libuuid"}, "BSD 3-clause licence",
         "Copyright (C) 1996, 1997 Theodore Ts'o."},
        {"libjpeg-turbo", {"libjpeg"}, "the IJG licence and the BSD 3-clause licence",
         "This software is based in part on the work of the Independent JPEG Group."},
        {"OpenJPEG", {"libopenjp2"}, "BSD 2-clause licence",
         "Copyright (c) 2002-2014 Universite catholique de Louvain (UCL), Belgium, and the OpenJPEG contributors."},
        {"FreeType", {"libfreetype"}, "the FreeType License",
         "Portions of this software are copyright (C) The FreeType Project (www.freetype.org). All rights "
         "reserved."},
        {"HarfBuzz", {"libharfbuzz"}, "the HarfBuzz licence (MIT style)",
         "Copyright (C) Google, Inc., Red Hat, Inc., and the HarfBuzz contributors."},
        {"MuJS", {"libmujs"}, "ISC licence", "Copyright (C) Artifex Software, Inc."},
        {"Gumbo", {"libgumbo"}, "Apache License, version 2.0", "Copyright (C) 2010 Google Inc."},
        {"Tesseract OCR", {"libtesseract"}, "Apache License, version 2.0",
         "Copyright (C) Hewlett-Packard Company, Google Inc. and the Tesseract contributors. Built into the "
         "program's OCR layer (libqvocr.so)."},
        {"Leptonica", {"liblept"}, "the Leptonica licence (BSD 2-clause style)",
         "Copyright (C) 2001 Leptonica. All rights reserved."},
        {"libmagic (file)", {"libmagic"}, "BSD 2-clause licence",
         "Copyright (c) Ian F. Darwin 1986-1995; Christos Zoulas and others."},
        {"OpenSSL (libcrypto)", {"libcrypto"}, "Apache License, version 2.0",
         "Copyright (c) 1998-2024 The OpenSSL Project Authors."},
        {"libcurl", {"libcurl"}, "the curl licence (MIT style)",
         "Copyright (c) Daniel Stenberg and many contributors."},
        {"GMime", {"libgmime"}, "GNU Lesser General Public License, version 2.1 or later",
         "Copyright (C) Jeffrey Stedfast and the GMime contributors."},
        {"GLib (GLib, GObject, GIO)", {"libglib", "libgobject", "libgio", "libgmodule"},
         "GNU Lesser General Public License, version 2.1 or later",
         "Copyright (C) The GLib Team and other contributors."},
        {"The GNU C Library", {"libc.so", "libm.so", "ld-linux"}, "GNU Lesser General Public License, version 2.1 "
         "or later", "Copyright (C) Free Software Foundation, Inc."},
        {"The GCC runtime libraries (libstdc++, libgcc)", {"libstdc++", "libgcc_s"},
         "GNU General Public License, version 3, with the GCC Runtime Library Exception",
         "Copyright (C) Free Software Foundation, Inc."},
    };
    return credits;
}

// Joins the fixed acknowledgements, one line for each table entry, the note on licence texts and
// the licence grant, in that order. Lines end in \r\n throughout, and OnInitDialog turns these
// into \n for display.
std::string CViewerAboutBoxDlg::CreditsText()
{
    std::string text = kCredits;
    // The acknowledgements already end their last line, so the leading \r\n here leaves an empty
    // line before the heading.
    text += "\r\nThe program uses these libraries:\r\n";
    // An entry is worded as name, licence, notice: SQLite's becomes "SQLite, under public domain.
    // SQLite is in the public domain." The full stop after the licence is added here, so a licence
    // string should not end in one. Making the name a std::string first gives every + a string on
    // its left.
    for (const CLibraryCredit& credit : LibraryCredits())
        text += std::string(credit.name) + ", under " + credit.licence + ". " + credit.notice + "\r\n";
    text += "\r\n";
    text += kLicenceTexts;
    text += "\r\n";
    text += kLicenceGrant;
    return text;
}

// Paints the picture afresh on each call, on a 96 by 96 pixmap. QPixmap needs the GUI application
// object to exist already.
QPixmap CViewerAboutBoxDlg::Picture()
{
    // A bound transcript: pages in a blue cover with ruled lines.
    QPixmap picture(96, 96);
    // A new pixmap's contents are undefined. Clearing it to transparent lets the dialog's
    // background show around the cover and its rounded corners.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient cover(0, 0, 96, 96);
    cover.setColorAt(0, QColor(32, 72, 140));
    cover.setColorAt(1, QColor(16, 40, 90));
    painter.setBrush(cover);
    // Without a pen, the cover and the page are filled with no outline.
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(8, 6, 72, 84), 6, 6);
    painter.setBrush(QColor(250, 250, 245));
    // The page runs from x = 20 to 80 and the cover from 8 to 80, so their right edges meet and 12
    // units of blue stay visible at the left as the spine.
    painter.drawRect(QRectF(20, 14, 60, 70));
    painter.setPen(QPen(QColor(150, 160, 180), 1.5));
    // Seven rules, at y = 26, 34 and so on to 74; the next, 82, fails the test and would lie
    // almost on the page's lower edge at 84.
    for (int y = 26; y < 80; y += 8)
        painter.drawLine(QPointF(28, y), QPointF(74, y));
    painter.setPen(QPen(QColor(200, 60, 50), 1.5));
    painter.drawLine(QPointF(25, 18), QPointF(25, 80));
    return picture;
}

// Every widget is created with this dialog as parent, so Qt deletes them with it and the member
// pointers need no clean-up.
CViewerAboutBoxDlg::CViewerAboutBoxDlg(QWidget* parent) : CDialog(parent)
{
    SetDlgCtrlID(kTemplateId);
    auto* layout = new QGridLayout(this);
    auto* picture = new QLabel(this);
    SetControlId(picture, kIdPicture);
    picture->setPixmap(Picture());
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The picture spans rows 0 to 5 of the left column, beside the six labels. Another label on
    // the right needs a larger span here to keep the picture level with them.
    layout->addWidget(picture, 0, 0, 6, 1);

    m_version = new QLabel(this);
    SetControlId(m_version, kIdVersion);
    m_rights = new QLabel(this);
    SetControlId(m_rights, kIdRights);
    layout->addWidget(m_version, 0, 1);
    layout->addWidget(m_rights, 1, 1);
    int row = 2;
    // fromLatin1 reads one character per byte, so these constants must stay within Latin-1; a
    // UTF-8 accented letter would show as two characters.
    for (const char* line : {kMakerName, kMakerWeb, kMakerSupport})
        layout->addWidget(new QLabel(QString::fromLatin1(line), this), row++, 1);
    layout->addWidget(new QLabel(QString::fromLatin1(kIncludes), this), row++, 1);
    m_credits = new QPlainTextEdit(this);
    SetControlId(m_credits, kIdCredits);
    m_credits->setReadOnly(true);
    m_credits->setMinimumSize(480, 200);
    layout->addWidget(m_credits, row++, 0, 1, 2);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, kIdOk);
    ok->setDefault(true);
    layout->addWidget(ok, row, 1, Qt::AlignRight);
    // The button passes kIdOk to done(), not the code accept() would give. Naming this as context
    // ends the connection with the dialog.
    connect(ok, &QPushButton::clicked, this, [this] { done(kIdOk); });
}

int CViewerAboutBoxDlg::DoModal()
{
    // The fields must be filled before the base class shows the dialog. While the flag stays set,
    // a later DoModal on the same object keeps the text already there.
    if (!m_bInitialised)
        OnInitDialog();
    return CDialog::DoModal();
}

// Relies on the label and credits pointers set by the constructor, and sets the flag that DoModal
// tests.
void CViewerAboutBoxDlg::OnInitDialog()
{
    m_bInitialised = true;
    setWindowTitle(ToQString(GetPublisherAppName()));
    m_version->setText(ToQString(std::string("Version: ") + kProgramVersion));
    m_rights->setText(QString::fromLatin1(kRightsNotice));
    // Line breaks as the platform's edit shows them.
    m_credits->setPlainText(ToQString(CreditsText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
