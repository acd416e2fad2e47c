#pragma once

#include <map>
#include <string>
#include <vector>

// Kinds of a parameter control, as the kind column of "ZOKT.cfg" names them (4 is not used).
enum EControlKind
{
    KIND_VALUE = 0,
    KIND_ENUM = 1,
    KIND_STRING = 2,
    KIND_SYSVAR = 3,
    KIND_NIBP = 5,
};

// One configured parameter, as one control line of "ZOKT.cfg" describes it. Which members a
// kind uses: VALUE the limits; ENUM the choice list and the two ENUM maps; NIBP the hour and
// minute lists and the four NIBP maps; STRING and SYSVAR none of these. A SYSVAR control is a
// system variable: it lives in its type's second control list and has no grid row.
// InfoType ids and keys are hexadecimal text, compared as 32-bit unsigned numbers.
class CParamControl
{
public:
    CParamControl() = default;
    virtual ~CParamControl() = default;

    std::string m_strInfoType;    // InfoType name (an INFOTYPE_ name)
    std::string m_strLabel;       // label in the grids and in workspace messages
    std::string m_strInfoTypeId;  // InfoType id, hexadecimal text
    std::string m_strKey;         // group id that selects the module tab, hexadecimal text
    std::string m_strFeatureKey;  // feature-key name; the text after "KEY" names the channel
    std::string m_strDefault;     // default value, display text
    std::string m_strFilePattern; // profile file that carries the control: "Custom%d.prf" or
                                  // a plain name such as "Adult1.prf"
    int m_nKind = KIND_VALUE;
    int m_nType = 0; // value-type index, -1 for a name that is no value type
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    std::vector<std::string> m_listChoices; // ENUM choice labels, in configuration order
    std::vector<std::string> m_listHours;   // NIBP hour choices
    std::vector<std::string> m_listMinutes; // NIBP minute choices
    std::map<std::string, std::string> m_mapLabelToValue;     // ENUM label -> instrument value
    std::map<std::string, std::string> m_mapValueToLabel;     // ENUM instrument value -> label
    std::map<std::string, std::string> m_mapNibpLabelToValue; // range choices map to themselves
    std::map<std::string, std::string> m_mapNibpValueToLabel;
    std::map<std::string, std::string> m_mapNibpPairLabelToValue; // label=value choices only
    std::map<std::string, std::string> m_mapNibpPairValueToLabel;
    int m_nChoices = 0;         // item count given on the ENUM or NIBP line
    bool m_bFound = false;      // workspace load: a stored record matched this control
    bool m_bIdMismatch = false; // workspace load: the match differed in type or InfoType id
};
