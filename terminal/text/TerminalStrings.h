#pragma once

#include <string>

namespace kolvasko {

// The terminal's string table: every text it shows in a message box or a title, by id.
enum StringId : int {
  kStrAbout = 101,
  kStrOutOfRange = 102,
  kStrErrorCaption = 103,
  kStrNoCommA = 104,
  kStrNoCommB = 105,
  kStrNoComm = 107,
  kStrSelectPort = 108,
  kStrNoBoard = 109,
  kStrPortOpenFailed = 110,
  kStrUnwrittenQuestion = 111,
  kStrGraphCaption = 112,
  kStrChooseLogFile = 113,
  kStrNoCommD = 114,
  kStrFileOpenFailed = 115,
  kStrTitle = 116,
  kStrLaunchFailed = 117,
  kStrNoData = 118,
  kStrPortClosed = 119,
  kStrNoCommF = 121,
  kStrLogWriteFailed = 122,
  kStrPortPermissionHint = 123,
  kStrReplaceQuestion = 124,
  kStrLogRowLimit = 125,
  kStrAboutCaption = 126,
  kStrLiveTuning = 127,
  kStrLiveWriteDone = 128,
  kStrLiveWriteFailed = 129,
  kStrPause = 130,
  kStrResume = 131,
  kStrSaveImage = 132,
  kStrPlotPaused = 133,
  kStrLiveWriteRunning = 134,
  kStrGainsLogFailed = 135,
  kStrGainsRowsDropped = 136,
  kStrFirmwareKeepGains = 137,
  kStrKeepGainsCaption = 138,
  kStrKeepGainsReadFailed = 139,
  kStrBackupFailed = 140,
  kStrBackupSaved = 141,
  kStrWriterNotFinished = 142,
  kStrRestartRobot = 143,
  kStrRestoreFailed = 144,
  kStrRestoreDiffers = 145,
  kStrRestored = 146,
  kStrBackupAt = 147,
  kStrHistory = 148,
  kStrHistoryTitle = 149,
  kStrHistoryTime = 150,
  kStrHistoryKind = 151,
  kStrHistoryRead = 152,
  kStrHistoryWritten = 153,
  kStrHistoryLiveWritten = 154,
  kStrHistoryEmpty = 155,
  kStrAnalysis = 160,
  kStrAnalysisCaption = 161,
  kStrAnalysisColumns = 162,
  kStrVerdictBetter = 163,
  kStrVerdictWorse = 164,
  kStrVerdictSame = 165,
  kStrSegmentTooShort = 166,
  kStrFirstWrite = 167,
  kStrNoChange = 168,
};

// The text of `id` in the language shown (Japanese unless a translation is installed, see
// wendrix::Translated), empty when the table has none.
const std::string& Text(int id);

}  // namespace kolvasko
