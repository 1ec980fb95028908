#pragma once
// The value type of list options: a list of numbers with the bounds its elements and
// its length must keep. Elements are separated by whitespace or by one comma; each is
// read with base detection ("0x" hexadecimal, a leading "0" octal, else decimal).

#include <cstdint>
#include <istream>
#include <vector>

namespace px
{
namespace program_options_lite
{
template <typename T>  // int, unsigned int or bool
class SMultiValueInput
{
public:
  // minCount and maxCount are inclusive; a maxCount of 0 means no upper bound.
  SMultiValueInput(T minValue, T maxValue, uint64_t minCount, uint64_t maxCount,
                   const std::vector<T>& values = std::vector<T>())
    : m_minValue(minValue), m_maxValue(maxValue), m_minCount(minCount), m_maxCount(maxCount), m_values(values)
  {
  }
  SMultiValueInput(const SMultiValueInput&) = default;

  // Assignment copies the values only: the target keeps its own bounds, so an option's
  // default list never changes the bounds of the variable it is stored in.
  SMultiValueInput& operator=(const SMultiValueInput& other)
  {
    m_values = other.m_values;
    return *this;
  }

  // Replaces the values with the list read from the rest of the stream. A value the
  // bounds refuse sets the fail state; the elements read before it stay in the list.
  std::istream& readValues(std::istream& in);

  const std::vector<T>& getValues() const { return m_values; }
  size_t size() const { return m_values.size(); }
  bool empty() const { return m_values.empty(); }
  T operator[](size_t i) const { return m_values[i]; }

  T getMinValue() const { return m_minValue; }
  T getMaxValue() const { return m_maxValue; }
  uint64_t getMinCount() const { return m_minCount; }
  uint64_t getMaxCount() const { return m_maxCount; }

private:
  T m_minValue;
  T m_maxValue;
  uint64_t m_minCount;
  uint64_t m_maxCount;
  std::vector<T> m_values;
};

template <typename T>
inline std::istream& operator>>(std::istream& in, SMultiValueInput<T>& values)
{
  return values.readValues(in);
}

extern template class SMultiValueInput<int>;
extern template class SMultiValueInput<unsigned int>;
extern template class SMultiValueInput<bool>;
}  // namespace program_options_lite
}  // namespace px
