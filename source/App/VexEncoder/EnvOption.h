#pragma once
// A debug setting taken from an environment variable once, when the object is built.
// Every setting registers a help line; the settings whose variable was set are listed
// as in use.

#include <string>
#include <utility>
#include <vector>

class EnvOption
{
public:
  // (name, formatted help text) of one setting.
  typedef std::pair<std::string, std::string> HelpEntry;

  // Reads the variable name from the environment; defaultValue is the value text when it
  // is not set. An empty help text makes the setting a heading of the help list.
  EnvOption(const char* name, const char* defaultValue, const char* help);
  EnvOption(const EnvOption&) = delete;
  EnvOption& operator=(const EnvOption&) = delete;

  const std::string& getName() const { return m_name; }
  const std::string& getHelp() const { return m_help; }
  const std::string& getValueText() const { return m_valueText; }
  // The value text read as a floating-point number; 0 when it does not start with one.
  double getDoubleValue() const { return m_doubleValue; }
  // The floating-point value truncated toward zero.
  int getIntValue() const { return m_intValue; }
  bool isSet() const { return m_isSet; }

  // Every setting's help entry, in construction order; created on first use.
  static std::vector<HelpEntry>& helpList();
  // The settings whose variable was set, in construction order; created on first use.
  static std::vector<const EnvOption*>& inUseList();

  // One help-list entry on standard output.
  static void printHelpLine(const HelpEntry& entry);
  // This setting's name, value and value text on standard output.
  void printValue() const;

  // The help text as the help list holds it: each item written as "<number> = <meaning>"
  // starts a line, lines wrap at 84 characters, and continuation lines are indented to
  // column 70.
  static std::string formatHelpText(const std::string& help);

private:
  std::string m_name;
  std::string m_help;
  std::string m_valueText;
  double m_doubleValue = 0.0;
  int m_intValue = 0;
  bool m_isSet = false;
};
