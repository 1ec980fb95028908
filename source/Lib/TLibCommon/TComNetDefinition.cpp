/*
 * Turns the text of a Caffe network definition into a list of input blobs and a list of layers,
 * and answers lookups on them. A recursive-descent reader first builds a generic tree of named
 * fields, knowing the syntax but not the meaning of any field; parse then walks that tree and
 * picks out the few names it needs. Errors at either stage end the program through vexFatal with
 * the file name and, where one is known, the line. The lookups read what the last parse stored, so
 * parse has to run before them.
 */
#include "TComNetDefinition.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "CommonDef.h"

namespace
{
// Nesting deeper than this is refused rather than risking the stack on hostile input.
const int MAX_NESTING = 64;

// One field of a protobuf text-format message: a scalar (value) or a nested message.
struct TextField
{
  std::string name;
  bool isMessage = false;
  std::string value;  // scalar text; strings unquoted and unescaped
  std::vector<TextField> children;
  // Line on which the field's name stands; the elements of a list all carry the line of the list's
  // name.
  int line = 0;
};

// Reader of the protobuf text format as Caffe definitions use it: "name: value",
// "name { ... }" (also "name: { ... }" and "< ... >"), lists "name: [a, b]", quoted
// strings with escapes, adjacent strings joined, '#' comments, ',' or ';' separators.
class TextFormatReader
{
public:
  // Both strings are held by reference and must outlive the reader.
  TextFormatReader(const std::string& text, const std::string& fileName) : m_text(text), m_fileName(fileName) {}

  std::vector<TextField> readAll()
  {
    // A closing character of '\0' stands for the end of the text, and depth 0 is the top level.
    std::vector<TextField> fields = readFields(0, '\0');
    return fields;
  }

private:
  [[noreturn]] void fail(const char* what) const
  {
    vexFatal("Cannot read the network definition \"%s\", line %d: %s", m_fileName.c_str(), m_line, what);
  }

  void skipSpace()
  {
    while (m_pos < m_text.size())
    {
      const char c = m_text[m_pos];
      if (c == '\n')
      {
        m_line++;
        m_pos++;
      }
      else if (std::isspace(static_cast<unsigned char>(c)))
      {
        m_pos++;
      }
      else if (c == '#')
      {
        // Stops in front of the newline, so that the branch above consumes it and the line count
        // stays right.
        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
        {
          m_pos++;
        }
      }
      else
      {
        return;
      }
    }
  }

  bool atEnd()
  {
    skipSpace();
    return m_pos >= m_text.size();
  }
  // Next significant character without consuming it, or '\0' at the end of the text.
  char peek()
  {
    skipSpace();
    return m_pos < m_text.size() ? m_text[m_pos] : '\0';
  }
  bool accept(char c)
  {
    if (peek() == c)
    {
      m_pos++;
      return true;
    }
    return false;
  }

  // Dot, minus and plus belong to words so that numbers such as -0.5 or 1e-5 are read in one
  // piece.
  static bool isWordChar(char c)
  {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '+';
  }

  std::string readWord()
  {
    skipSpace();
    const size_t start = m_pos;
    while (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
    {
      m_pos++;
    }
    // An empty word is an error, which also makes stray punctuation, such as an unmatched '}' at
    // the top level, stop the reader instead of looping.
    if (m_pos == start)
    {
      fail("a field name or value is expected");
    }
    return m_text.substr(start, m_pos - start);
  }

  // Expects m_pos on the opening quote, which readScalar has checked; only the same kind of quote
  // closes the string.
  std::string readQuoted()
  {
    const char quote = m_text[m_pos++];
    std::string out;
    while (true)
    {
      if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
      {
        fail("unterminated string");
      }
      char c = m_text[m_pos++];
      if (c == quote)
      {
        return out;
      }
      if (c != '\\')
      {
        out.push_back(c);
        continue;
      }
      if (m_pos >= m_text.size())
      {
        fail("unterminated string");
      }
      c = m_text[m_pos++];
      switch (c)
      {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'x':
      {
        int v = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[m_pos])))
        {
          const char h = char(std::tolower(static_cast<unsigned char>(m_text[m_pos++])));
          // The digit is already lower case, so anything above '9' is a letter: \x4a gives 4 * 16
          // + 10 = 74, 'J'.
          v = v * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
          digits++;
        }
        if (digits == 0)
        {
          fail("bad escape in string");
        }
        out.push_back(char(v));
        break;
      }
      default:
        // Up to three octal digits, of which the low 8 bits are kept: \101 gives 65, 'A', and \777
        // gives 511 & 255 = 255.
        if (c >= '0' && c <= '7')
        {
          int v = c - '0';
          for (int digits = 1; digits < 3 && m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '7';
               digits++)
          {
            v = v * 8 + (m_text[m_pos++] - '0');
          }
          out.push_back(char(v & 0xff));
        }
        else
        {
          out.push_back(c);  // \\, \", \', \?
        }
      }
    }
  }

  std::string readScalar()
  {
    const char c = peek();
    if (c != '"' && c != '\'')
    {
      return readWord();
    }
    std::string out;
    // peek skips blanks, line breaks and comments, so pieces on separate lines are joined too:
    // "ab" followed by 'cd' yields abcd.
    while (peek() == '"' || peek() == '\'')
    {
      out += readQuoted();
    }
    return out;
  }

  // Takes the field by value, so its name and line carry over to the result. The opening bracket
  // must already be consumed; readFields consumes the matching close.
  TextField readMessageBody(TextField field, char close, int depth)
  {
    field.isMessage = true;
    field.children = readFields(depth + 1, close);
    return field;
  }

  // Fields up to the closing character (or the end of the text for the top level).
  std::vector<TextField> readFields(int depth, char close)
  {
    // The top level has depth 0, so 64 messages inside one another are accepted and a 65th is
    // refused.
    if (depth > MAX_NESTING)
    {
      fail("messages are nested too deeply");
    }
    std::vector<TextField> fields;
    while (true)
    {
      // Has to come before the end-of-text test below: at the top level the end of the text is the
      // normal way out, inside a message it means a missing bracket.
      if (close == '\0' ? atEnd() : accept(close))
      {
        return fields;
      }
      if (atEnd())
      {
        fail("a closing bracket is missing");
      }
      TextField field;
      // atEnd has just skipped to the next field, so m_line is the line of its name.
      field.line = m_line;
      field.name = readWord();
      // The colon is optional in front of a message but required in front of a scalar or a list,
      // hence it is remembered rather than demanded here.
      const bool colon = accept(':');
      if (accept('{'))
      {
        fields.push_back(readMessageBody(field, '}', depth));
      }
      else if (accept('<'))
      {
        fields.push_back(readMessageBody(field, '>', depth));
      }
      else if (!colon)
      {
        fail("':' or '{' is expected after a field name");
      }
      else if (accept('['))
      {
        // A list: every element becomes one field of the same name.
        if (!accept(']'))
        {
          // An empty list adds no field at all. A comma must be followed by another element: in
          // [1, ] the ']' is no word and readWord fails.
          do
          {
            TextField element = field;
            if (accept('{'))
            {
              fields.push_back(readMessageBody(element, '}', depth));
            }
            else
            {
              element.value = readScalar();
              fields.push_back(element);
            }
          } while (accept(','));
          if (!accept(']'))
          {
            fail("']' is expected at the end of a list");
          }
        }
      }
      else
      {
        field.value = readScalar();
        fields.push_back(field);
      }
      // Separators are optional, and at most one is consumed after a field.
      if (!accept(','))
      {
        accept(';');
      }
    }
  }

  const std::string& m_text;
  const std::string& m_fileName;
  size_t m_pos = 0;
  int m_line = 1;
};

int toDimension(const TextField& f, const std::string& fileName)
{
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(f.value.c_str(), &end, 10);
  // The test on end refuses trailing characters, as in 12a, and the empty test also catches a
  // nested message given as a dimension, since its value is empty. The largest value accepted is
  // 2147483647.
  if (f.value.empty() || *end != '\0' || errno != 0 || v < 0 || v > 0x7fffffff)
  {
    vexFatal("Cannot read the network definition \"%s\", line %d: \"%s\" is not a valid blob dimension",
             fileName.c_str(), f.line, f.value.c_str());
  }
  return int(v);
}

// Matches in file order. The pointers lead into msg.children and hold only while msg lives
// unchanged.
std::vector<const TextField*> childrenNamed(const TextField& msg, const char* name)
{
  std::vector<const TextField*> out;
  for (const TextField& c : msg.children)
  {
    if (c.name == name)
    {
      out.push_back(&c);
    }
  }
  return out;
}

std::vector<int> shapeOf(const TextField& shape, const std::string& fileName)
{
  std::vector<int> dims;
  for (const TextField* d : childrenNamed(shape, "dim"))
  {
    dims.push_back(toDimension(*d, fileName));
  }
  return dims;
}
}  // namespace

// Both spellings reduce to IMAGEDATA. The suffix tests cover whole families, while PYTHON must
// match the complete key. An empty type is not refused.
bool TComNetDefinition::isRefusedLayerType(const std::string& type)
{
  // Compare upper case without underscores, so that the current names ("ImageData") and
  // the legacy enumerators ("IMAGE_DATA") read alike.
  std::string key;
  for (char c : type)
  {
    if (c != '_')
    {
      key.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  auto endsWith = [&](const std::string& suffix) {
    return key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  return endsWith("DATA") || endsWith("OUTPUT") || key == "PYTHON";
}

void TComNetDefinition::parse(const std::string& text, const std::string& fileName)
{
  // Earlier results are dropped, so an object can parse another definition; pointers from the
  // lookups are then no longer valid.
  m_fileName = fileName;
  m_inputs.clear();
  m_layers.clear();

  TextField root;
  root.isMessage = true;
  root.children = TextFormatReader(text, fileName).readAll();

  // Inputs declared at the top level come first, as the inference libraries place them.
  const std::vector<const TextField*> inputNames = childrenNamed(root, "input");
  const std::vector<const TextField*> inputShapes = childrenNamed(root, "input_shape");
  const std::vector<const TextField*> inputDims = childrenNamed(root, "input_dim");
  for (size_t k = 0; k < inputNames.size(); k++)
  {
    InputBlob blob;
    blob.name = inputNames[k]->value;
    if (k < inputShapes.size())
    {
      blob.shape = shapeOf(*inputShapes[k], fileName);
    }
    else
    {
      // Without a shape of its own, input k takes the flat dimensions 4k to 4k + 3: input 1 reads
      // entries 4 to 7. If fewer are declared the shape is shorter, possibly empty.
      for (size_t d = 4 * k; d < 4 * k + 4 && d < inputDims.size(); d++)
      {
        blob.shape.push_back(toDimension(*inputDims[d], fileName));
      }
    }
    m_inputs.push_back(blob);
  }

  for (const TextField& f : root.children)
  {
    if ((f.name != "layer" && f.name != "layers") || !f.isMessage)
    {
      continue;
    }
    Layer layer;
    for (const TextField& c : f.children)
    {
      // For a repeated name or type the last one wins, whereas bottoms and tops accumulate in file
      // order.
      if (c.name == "name")
      {
        layer.name = c.value;
      }
      else if (c.name == "type")
      {
        layer.type = c.value;
      }
      else if (c.name == "bottom")
      {
        layer.bottoms.push_back(c.value);
      }
      else if (c.name == "top")
      {
        layer.tops.push_back(c.value);
      }
    }
    // Runs for each layer before it is stored, so a definition with a refused type ends the
    // program before parse returns.
    if (isRefusedLayerType(layer.type))
    {
      vexFatal("The network definition \"%s\", line %d, uses the layer type \"%s\", which reads or writes other "
               "files or runs code; such layers are not accepted",
               fileName.c_str(), f.line, layer.type.c_str());
    }
    if (layer.type == "Input")
    {
      const TextField* param = nullptr;
      for (const TextField* p : childrenNamed(f, "input_param"))
      {
        param = p;
      }
      const std::vector<const TextField*> shapes =
        param != nullptr ? childrenNamed(*param, "shape") : std::vector<const TextField*>();
      for (size_t k = 0; k < layer.tops.size(); k++)
      {
        InputBlob blob;
        blob.name = layer.tops[k];
        if (!shapes.empty())
        {
          // When there are fewer shapes than tops, the last shape serves the rest: with three tops
          // and two shapes, tops 1 and 2 both take shape 1.
          blob.shape = shapeOf(*shapes[std::min(k, shapes.size() - 1)], fileName);
        }
        m_inputs.push_back(blob);
      }
      // Input layers end up in m_inputs only, so findLayer and findLastWriter do not see them;
      // isInputBlob does.
      continue;
    }
    m_layers.push_back(layer);
  }

  VEX_CHECK(!m_inputs.empty(), "The network definition \"%s\" declares no input blob", fileName.c_str());
}

int TComNetDefinition::getInputChannels() const
{
  assert(!m_inputs.empty());
  const std::vector<int>& shape = m_inputs[0].shape;
  // A shape of 1, 3, 224, 224 gives 3.
  return shape.size() >= 2 ? shape[1] : 1;
}

const TComNetDefinition::Layer* TComNetDefinition::findLastWriter(const std::string& blobName) const
{
  // Searched backwards: if a convolution writes "conv1" and a later ReLU has "conv1" as both
  // bottom and top, the ReLU is returned.
  for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
  {
    for (const std::string& top : it->tops)
    {
      if (top == blobName)
      {
        return &*it;
      }
    }
  }
  return nullptr;
}

// With duplicate names the first layer in file order is returned, unlike the search above.
const TComNetDefinition::Layer* TComNetDefinition::findLayer(const std::string& layerName) const
{
  for (const Layer& layer : m_layers)
  {
    if (layer.name == layerName)
    {
      return &layer;
    }
  }
  return nullptr;
}

bool TComNetDefinition::isInputBlob(const std::string& blobName) const
{
  for (const InputBlob& blob : m_inputs)
  {
    if (blob.name == blobName)
    {
      return true;
    }
  }
  return false;
}
