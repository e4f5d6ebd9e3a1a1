// The traced entry points and their two names, in one table: the entry
// point's own (the diagnostic log's call line) and the short name its trace
// hook has always been given (ApiTrace, and the tests' observer). The short
// names are kept as they stand, "WTPacketGets" among them, for whatever
// watches the traces. WTExtSet shares WTExtGet's body, and so its names.
#pragma once

#include <cstddef>
#include <cstdint>

enum class EApi : std::uint8_t {
    WTInfoA,
    WTInfoW,
    WTOpenA,
    WTOpenW,
    WTClose,
    WTPacketsGet,
    WTPacket,
    WTEnable,
    WTOverlap,
    WTConfig,
    WTGetA,
    WTGetW,
    WTSetA,
    WTSetW,
    WTExtGet,
    WTSave,
    WTRestore,
    WTPacketsPeek,
    WTDataGet,
    WTDataPeek,
    WTQueuePackets,
    WTQueuePacketsEx,
    WTQueueSizeGet,
    WTQueueSizeSet,
    WTMgrOpen,
    WTMgrClose,
    WTMgrContextEnum,
    WTMgrContextOwner,
    WTMgrDefContext,
    WTMgrDefContextEx,
    WTMgrDeviceConfig,
    WTMgrExt,
    WTMgrCsrEnable,
    WTMgrCsrButtonMap,
    WTMgrCsrPressureBtnMarks,
    WTMgrCsrPressureResponse,
    WTMgrCsrExt,
    WTMgrCsrPressureBtnMarksEx,
    WTMgrConfigReplaceExA,
    WTMgrConfigReplaceExW,
    WTMgrPacketHookExA,
    WTMgrPacketHookExW,
    WTMgrPacketUnhook,
    WTMgrPacketHookNext,
};

struct ApiNames {
    EApi api;
    const char* own;     // the log's call line
    const char* traced;  // the trace hook's
};

inline constexpr ApiNames kApiNames[] = {
    {EApi::WTInfoA, "WTInfoA", "WTInfo"},
    {EApi::WTInfoW, "WTInfoW", "WTInfoW"},
    {EApi::WTOpenA, "WTOpenA", "WTOpen"},
    {EApi::WTOpenW, "WTOpenW", "WTOpenW"},
    {EApi::WTClose, "WTClose", "WTClose"},
    {EApi::WTPacketsGet, "WTPacketsGet", "WTPacketGets"},
    {EApi::WTPacket, "WTPacket", "WTPacket"},
    {EApi::WTEnable, "WTEnable", "WTEnable"},
    {EApi::WTOverlap, "WTOverlap", "WTOverlap"},
    {EApi::WTConfig, "WTConfig", "WTConfig"},
    {EApi::WTGetA, "WTGetA", "WTGetA"},
    {EApi::WTGetW, "WTGetW", "WTGetW"},
    {EApi::WTSetA, "WTSetA", "WTSetA"},
    {EApi::WTSetW, "WTSetW", "WTSetW"},
    {EApi::WTExtGet, "WTExtGet", "WTExtGet"},
    {EApi::WTSave, "WTSave", "WTSave"},
    {EApi::WTRestore, "WTRestore", "WTRestore"},
    {EApi::WTPacketsPeek, "WTPacketsPeek", "WTPacketsPeek"},
    {EApi::WTDataGet, "WTDataGet", "WTDataGet"},
    {EApi::WTDataPeek, "WTDataPeek", "WTDataPeek"},
    {EApi::WTQueuePackets, "WTQueuePackets", "WTQueuePackets"},
    {EApi::WTQueuePacketsEx, "WTQueuePacketsEx", "WTQueuePacketsEx"},
    {EApi::WTQueueSizeGet, "WTQueueSizeGet", "WTQueueSizeGet"},
    {EApi::WTQueueSizeSet, "WTQueueSizeSet", "WTQueueSizeSet"},
    {EApi::WTMgrOpen, "WTMgrOpen", "WTMgrOpen"},
    {EApi::WTMgrClose, "WTMgrClose", "WTMgrClose"},
    {EApi::WTMgrContextEnum, "WTMgrContextEnum", "WTMgrContextEnum"},
    {EApi::WTMgrContextOwner, "WTMgrContextOwner", "WTMgrContextOwner"},
    {EApi::WTMgrDefContext, "WTMgrDefContext", "WTMgrDefContext"},
    {EApi::WTMgrDefContextEx, "WTMgrDefContextEx", "WTMgrDefContextEx"},
    {EApi::WTMgrDeviceConfig, "WTMgrDeviceConfig", "WTMgrDeviceConfig"},
    {EApi::WTMgrExt, "WTMgrExt", "WTMgrExt"},
    {EApi::WTMgrCsrEnable, "WTMgrCsrEnable", "WTMgrCsrEnable"},
    {EApi::WTMgrCsrButtonMap, "WTMgrCsrButtonMap", "WTMgrCsrButtonMap"},
    {EApi::WTMgrCsrPressureBtnMarks, "WTMgrCsrPressureBtnMarks", "WTMgrCsrPressureBtnMarks"},
    {EApi::WTMgrCsrPressureResponse, "WTMgrCsrPressureResponse", "WTMgrCsrPressureResponse"},
    {EApi::WTMgrCsrExt, "WTMgrCsrExt", "WTMgrCsrExt"},
    {EApi::WTMgrCsrPressureBtnMarksEx, "WTMgrCsrPressureBtnMarksEx", "WTMgrCsrPressureBtnMarksEx"},
    {EApi::WTMgrConfigReplaceExA, "WTMgrConfigReplaceExA", "WTMgrConfigReplaceExA"},
    {EApi::WTMgrConfigReplaceExW, "WTMgrConfigReplaceExW", "WTMgrConfigReplaceExW"},
    {EApi::WTMgrPacketHookExA, "WTMgrPacketHookExA", "WTMgrPacketHookExA"},
    {EApi::WTMgrPacketHookExW, "WTMgrPacketHookExW", "WTMgrPacketHookExW"},
    {EApi::WTMgrPacketUnhook, "WTMgrPacketUnhook", "WTMgrPacketUnhook"},
    {EApi::WTMgrPacketHookNext, "WTMgrPacketHookNext", "WTMgrPacketHookNext"},
};

// Each row sits at its entry point's place, so a name is one index away.
constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < std::size(kApiNames); ++i)
        if (static_cast<std::size_t>(kApiNames[i].api) != i) return false;
    return true;
}
static_assert(RowsInOrder(), "kApiNames lists every entry point once, in EApi's order");
static_assert(std::size(kApiNames) == static_cast<std::size_t>(EApi::WTMgrPacketHookNext) + 1);

constexpr const ApiNames& NamesOf(EApi api) { return kApiNames[static_cast<std::size_t>(api)]; }
