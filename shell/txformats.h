// The numbered choices the transcript and bundle commands pass down: the
// save-as formats (the positions of the save dialogs' type lists, from 1),
// the print layouts and actions, and the one table that maps a menu command
// to the save format it starts with. The transcript window, the transcript
// tree's items and the viewer's menu bar all ask this table, so a command
// cannot save in one format from one menu and another from the next.
//
// Header only, no Qt: the values are the numbers the dialogs and settings
// use, so a cast to int32_t gives the position in the type list.
#pragma once

#include "adapters/ui/cmdids.h"
#include "picture/printlayout.h"

#include <cstdint>
#include <optional>

// Transcript save-as formats (the type list of the transcript save-as
// dialog, from 1).
enum class TxSaveFormat : int32_t {
    Parvex = 1, Text = 2, ParvexXml = 3, Rtf = 4, BinderXml = 5, Ptf = 6, Sbf = 7, SanctionMdb = 8,
};
inline constexpr int32_t kTxSaveFormatCount = 8;

// Bundle save-as formats (the type list of the bundle save-as dialog, from 1).
enum class BundleSaveFormat : int32_t {
    Package = 1, DiskFolder = 2, Older = 3, Qef = 4, Sbf = 5, TranscriptMdb = 6, BundleMdb = 7,
};
inline constexpr int32_t kBundleSaveFormatCount = 7;

// The format at a type-list position; none outside 1..count (a dialog
// answer is checked before it is used).
constexpr std::optional<TxSaveFormat> TxSaveFormatAt(int32_t position)
{
    if (position < 1 || position > kTxSaveFormatCount)
        return std::nullopt;
    return static_cast<TxSaveFormat>(position);
}
constexpr std::optional<BundleSaveFormat> BundleSaveFormatAt(int32_t position)
{
    if (position < 1 || position > kBundleSaveFormatCount)
        return std::nullopt;
    return static_cast<BundleSaveFormat>(position);
}

// The transcript print layouts (also the page-setup settings' layout number).
// The transcript's auxiliary pages that print on their own.
enum class TxAuxPage : int32_t { CoverPage = 0, ErrataSheet = 1 };
// What a print command does.
enum class TxPrintAction : int32_t { PageSetup = 0, Preview = 1, Print = 2 };

// A save command: what it saves and the format it starts with.
struct TxSaveCommand {
    int command;
    enum class Target { Transcript, Bundle } target;
    int32_t format;  // a TxSaveFormat or BundleSaveFormat, by target
};

// Every save command of the menus, toolbars and the tree's context menu.
inline constexpr TxSaveCommand kTxSaveCommands[] = {
    {ID_TX_SAVE_AS, TxSaveCommand::Target::Transcript, int32_t(TxSaveFormat::Parvex)},  // "Save As"
    {ID_SAVE_TX_PARVEX, TxSaveCommand::Target::Transcript, int32_t(TxSaveFormat::Parvex)},  // "Parvex..."
    {ID_SAVE_TX_ASCII, TxSaveCommand::Target::Transcript, int32_t(TxSaveFormat::Text)},  // "ASCII..."
    {ID_SAVE_TX_RTF, TxSaveCommand::Target::Transcript, int32_t(TxSaveFormat::Rtf)},  // "RTF..."
    {ID_SAVE_TX_XML, TxSaveCommand::Target::Transcript, int32_t(TxSaveFormat::BinderXml)},  // "XML..."
    {ID_SAVE_TX_PTF, TxSaveCommand::Target::Transcript, int32_t(TxSaveFormat::Ptf)},  // "PTF..."
    {ID_SAVE_TX_SBF, TxSaveCommand::Target::Transcript, int32_t(TxSaveFormat::Sbf)},  // "Summation SBF..."
    {ID_SAVE_TX_MDB, TxSaveCommand::Target::Transcript, int32_t(TxSaveFormat::SanctionMdb)},  // "Sanction MDB..."
    {ID_BUNDLE_SAVE, TxSaveCommand::Target::Bundle, int32_t(BundleSaveFormat::Package)},  // "Save" (toolbar)
    {ID_SAVE_BUNDLE_PARVEX, TxSaveCommand::Target::Bundle, int32_t(BundleSaveFormat::Package)},  // "Parvex Bundle..."
    // "Rariduvuv 4 Bundle..."
    {ID_SAVE_BUNDLE_RARIDUVUV, TxSaveCommand::Target::Bundle, int32_t(BundleSaveFormat::Older)},
    {ID_SAVE_BUNDLE_QEF, TxSaveCommand::Target::Bundle, int32_t(BundleSaveFormat::Qef)},  // "Quovella 10 QEF..."
    {ID_SAVE_BUNDLE_SBF, TxSaveCommand::Target::Bundle, int32_t(BundleSaveFormat::Sbf)},  // "Summation SBF..."
    {ID_SAVE_BUNDLE_MDB, TxSaveCommand::Target::Bundle, int32_t(BundleSaveFormat::TranscriptMdb)},  // "Sanction MDB..."
};

// The transcript format a command saves in; none for any other command.
constexpr std::optional<TxSaveFormat> TxSaveFormatOfCommand(int command)
{
    for (const TxSaveCommand& entry : kTxSaveCommands)
        if (entry.command == command && entry.target == TxSaveCommand::Target::Transcript)
            return static_cast<TxSaveFormat>(entry.format);
    return std::nullopt;
}

// The bundle format a command saves in; none for any other command.
constexpr std::optional<BundleSaveFormat> BundleSaveFormatOfCommand(int command)
{
    for (const TxSaveCommand& entry : kTxSaveCommands)
        if (entry.command == command && entry.target == TxSaveCommand::Target::Bundle)
            return static_cast<BundleSaveFormat>(entry.format);
    return std::nullopt;
}
