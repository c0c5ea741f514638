#pragma once
// Message ids the client knows by name, and the constants declared beside the codec. The codec
// itself works with any id that has a definition; only gsMsgCompressData has a fixed meaning
// (a compressed envelope, unpacked by the socket client and never looked up).

#include <cstdint>

enum NetworkMsgDefine : std::uint16_t {
    commonMsgBase = 100,
    gsMsgLoginReq = 1001,
    gsMsgLoginRsp = 1002,
    gsMsgSendResultToClient = 1008,
    gsMsgForceQuit = 1011,
    gsMsgQuitGame = 1014,
    gsMsgQuitGameRet = 1015,
    gsMsgReconnect = 1016,
    gsMsgInsideGame = 1017,
    gsMsgModifyAttr = 1018,
    gsMsgSendObjectData = 1019,
    gsMsgSendItemList = 1020,
    gsMsgSendCortegeList = 1021,
    gsMsgSendFinished = 1023,
    gsMsgUpdateRnameRequest = 1024,
    gsMsgUpdateRnameResult = 1025,
    gsMsgFightRequest = 1026,
    gsMsgFightResult = 1027,
    gsMsgSendChapterList = 1028,
    gsMsgSendTollgateList = 1029,
    gsMsgUseItem = 1051,
    gsMsgEquipUpgrade = 1061,
    gsMsgEquipAdvanced = 1062,
    gsMsgEquipAwake = 1063,
    gsMsgCortegeUpgrade = 1064,
    gsMsgCortegeAdvanced = 1065,
    gsMsgChatInfoToServer = 1097,
    gsMsgChatInfoToClient = 1098,
    gsMsgPickupMailContent = 1102,
    gsMsgPickupMailAttach = 1103,
    gsMsgReadMailContent = 1104,
    gsMsgQueryIconRequest = 1150,
    gsMsgQueryIconResult = 1151,
    gsMsgUpdateIcon = 1152,
    gsMsgTollgateLoad = 1201,
    gsMsgTollgateLoadRes = 1202,
    gsMsgTollgateEnter = 1203,
    gsMsgTollgateEnterRes = 1204,
    gsMsgTollgateStart = 1205,
    gsMsgTollgateStartRes = 1206,
    gsMsgTollgateResult = 1207,
    gsMsgTollgateResultRes = 1208,
    gsMsgKickPlayer = 2997,
    gsMsgCommonEvent = 2998,
    gsMsgKeepAlive = 2999,
    gsMsgCompressData = 3000,
    lsMsgLoginReqAccount = 3001,
    lsMsgLoginReqMobile = 3002,
    lsMsgLoginReqAgent = 3003,
    lsMsgLoginRsp = 3004,
};

// Declared for the protocol's sake; nothing in the codec or the socket client reads these.
enum PACKET_CATEGORY : std::uint8_t {
    _CATEGORY_1 = 1,
};

enum PROTOCOL_CS : std::uint8_t {
    CS_LIVE = 0,
    SC_LIVE_ECHO = 1,
};

class XNetWorkDefine {
public:
    // Not the real size limit: the socket client's 131072-byte receive buffer is.
    enum ePackingLength : std::int32_t {
        PL_MAX = 40960,
    };
};
