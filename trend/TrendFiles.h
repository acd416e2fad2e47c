#pragma once

// Names of the files inside an extracted trend archive.
constexpr const char kTrendInfoFile[] = "TrendInfo.dat";
constexpr const char kInfoTrendFile[] = "InfoTrend.dat"; // the header's other name
constexpr const char kParamInfoFile[] = "ParamInfo.dat";
constexpr const char kInfoChannelsFile[] = "InfoChannels.dat";
constexpr const char kTimeStampFile[] = "TimeStamp.dat";
constexpr const char kParametersFile[] = "Parameters.dat";
constexpr const char kChannelsFile[] = "Channels.dat";
constexpr const char kSessionsFile[] = "Sessions.dat";
constexpr const char kSessionRecordsFile[] = "SessionRecords.dat";
constexpr const char kInfotypeMapFile[] = "InfotypeMap.dat";
