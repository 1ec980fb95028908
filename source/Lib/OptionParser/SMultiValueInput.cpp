#include "SMultiValueInput.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace px
{
namespace program_options_lite
{
namespace
{
bool isBlank(char c)
{
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One element with base detection. Unsigned lists convert and compare unsigned, int and
// bool lists signed; an empty element (as between two commas) converts to 0.
template <typename T>
bool convertElement(const char* text, char*& end, T minValue, T maxValue, T& element)
{
  if (std::is_same<T, unsigned int>::value)
  {
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (v < static_cast<unsigned long long>(minValue) || v > static_cast<unsigned long long>(maxValue))
    {
      return false;
    }
    element = static_cast<T>(v);
  }
  else
  {
    const long long v = std::strtoll(text, &end, 0);
    if (v < static_cast<long long>(minValue) || v > static_cast<long long>(maxValue))
    {
      return false;
    }
    element = static_cast<T>(v);
  }
  return true;
}
}  // namespace

template <typename T>
std::istream& SMultiValueInput<T>::readValues(std::istream& in)
{
  m_values.clear();

  // The rest of the stream with its whitespace normalised. A token read that finds
  // nothing (an empty value, or one ending in whitespace) fails the whole value.
  std::string text;
  while (!in.eof())
  {
    std::string token;
    in >> token;
    if (in.fail())
    {
      return in;
    }
    text += " " + token;
  }

  const char* cursor = text.c_str();
  while (isBlank(*cursor))
  {
    cursor++;
  }
  while (*cursor != '\0')
  {
    char* end = nullptr;
    T element = T();
    const bool inRange = convertElement(cursor, end, m_minValue, m_maxValue, element);
    const bool separated = *end == '\0' || *end == ',' || isBlank(*end);
    const bool hasRoom = m_maxCount == 0 || m_values.size() < m_maxCount;
    if (!inRange || !separated || !hasRoom)
    {
      in.setstate(std::ios::failbit);
      return in;
    }
    m_values.push_back(element);

    cursor = end;
    while (isBlank(*cursor))
    {
      cursor++;
    }
    if (*cursor == ',')
    {
      cursor++;
    }
    while (isBlank(*cursor))
    {
      cursor++;
    }
  }
  if (m_values.size() < m_minCount)
  {
    in.setstate(std::ios::failbit);
  }
  return in;
}

template class SMultiValueInput<int>;
template class SMultiValueInput<unsigned int>;
template class SMultiValueInput<bool>;
}  // namespace program_options_lite
}  // namespace px
