/*
 * Turns a text description into a NetDescription in one forward pass, with no look-ahead. The
 * first non-blank line must be the header; after it, the first word of a line picks the action.
 * Items that belong to a layer go to the one added last, so their order in the file decides
 * ownership. The first problem ends the pass with a message, and net then keeps whatever was read
 * up to there.
 */
#include "NetSpecReader.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vexmodel
{
namespace
{
// Largest blob a shipped network may hold (values), so that a damaged count cannot ask
// for gigabytes.
const int64_t MAX_BLOB_VALUES = int64_t(1) << 26;

// The result is always false, so a caller can report and leave in one return statement.
bool fail(std::string& error, const std::string& path, int line, const std::string& what)
{
  error = "\"" + path + "\" line " + std::to_string(line) + ": " + what;
  return false;
}
}  // namespace

bool readNetSpec(const std::string& path, NetDescription& net, std::string& error)
{
  std::ifstream in(path);
  if (!in)
  {
    error = "Cannot read the network description \"" + path + "\"";
    return false;
  }
  // Clears what the caller left in net, since layers are appended below. A file that cannot be
  // opened leaves net as it was.
  net = NetDescription();
  std::string text;
  int lineNo = 0;
  bool sawHeader = false;
  bool sawInput = false;
  while (std::getline(in, text))
  {
    lineNo++;
    std::istringstream line(text);
    std::string key;
    // Blank lines are skipped but counted, so messages show the real line number.
    if (!(line >> key))
    {
      continue;
    }
    if (!sawHeader)
    {
      int version = 0;
      if (key != "vexnet" || !(line >> version) || version != 1)
      {
        return fail(error, path, lineNo, "expected \"vexnet 1\"");
      }
      sawHeader = true;
      continue;
    }
    if (key == "name")
    {
      if (!(line >> net.name))
      {
        return fail(error, path, lineNo, "name without a value");
      }
    }
    else if (key == "input")
    {
      std::vector<int64_t> shape(4);
      if (!(line >> net.inputName >> shape[0] >> shape[1] >> shape[2] >> shape[3]))
      {
        return fail(error, path, lineNo, "input needs a blob name and four dimensions");
      }
      net.inputShape = shape;
      sawInput = true;
    }
    else if (key == "layer")
    {
      NetLayer layer;
      if (!(line >> layer.name >> layer.type))
      {
        return fail(error, path, lineNo, "layer needs a name and a type");
      }
      net.layers.push_back(layer);
    }
    else if (key == "bottom" || key == "top" || key == "params" || key == "blob")
    {
      if (net.layers.empty())
      {
        return fail(error, path, lineNo, "\"" + key + "\" before the first layer");
      }
      // Looked up again for each line, because adding a layer can move the vector's storage and
      // leave an older reference dangling.
      NetLayer& layer = net.layers.back();
      if (key == "params")
      {
        std::string rest;
        std::getline(line, rest);
        // The rest still starts with the blank after the key. Only leading spaces go: "params   a:
        // 1" stores "a: 1".
        const size_t start = rest.find_first_not_of(' ');
        layer.params = start == std::string::npos ? "" : rest.substr(start);
        continue;
      }
      if (key != "blob")
      {
        std::string name;
        if (!(line >> name))
        {
          return fail(error, path, lineNo, key + " without a blob name");
        }
        (key == "bottom" ? layer.bottoms : layer.tops).push_back(name);
        continue;
      }
      int dims = 0;
      if (!(line >> dims) || dims < 1 || dims > 4)
      {
        return fail(error, path, lineNo, "blob needs 1 to 4 dimensions");
      }
      NetBlob blob;
      int64_t count = 1;
      for (int d = 0; d < dims; d++)
      {
        int64_t dim = 0;
        if (!(line >> dim) || dim < 1 || count * dim > MAX_BLOB_VALUES)
        {
          return fail(error, path, lineNo, "blob dimension missing, not positive or too large");
        }
        blob.shape.push_back(dim);
        count *= dim;
      }
      std::string values;
      if (!std::getline(in, values))
      {
        return fail(error, path, lineNo, "blob values missing");
      }
      // The blob takes two lines of the file. Counting the second here makes the errors below
      // point at the values, not at the shape.
      lineNo++;
      const char* p = values.c_str();
      blob.data.reserve(size_t(count));
      for (int64_t i = 0; i < count; i++)
      {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // strtof leaves end at p when it finds no number. With shape 2 3 and five numbers, this
        // happens at i = 5, which is also the number of values read.
        if (end == p)
        {
          return fail(error, path, lineNo,
                      "blob holds " + std::to_string(i) + " values, its shape needs " + std::to_string(count));
        }
        blob.data.push_back(v);
        p = end;
      }
      // Trailing blanks are harmless, and a '\r' remains when the file has Windows line ends.
      // Anything else means surplus values or stray text.
      while (*p == ' ' || *p == '\t' || *p == '\r')
      {
        p++;
      }
      if (*p != '\0')
      {
        return fail(error, path, lineNo, "blob holds more values than its shape");
      }
      layer.blobs.push_back(blob);
    }
    else
    {
      return fail(error, path, lineNo, "unknown item \"" + key + "\"");
    }
  }
  // Checked only at the end, as input may come before or after the layers. A missing name is
  // accepted and stays empty.
  if (!sawHeader || !sawInput || net.layers.empty())
  {
    error = "\"" + path + "\" is not a complete network description (header, input and layers)";
    return false;
  }
  return true;
}
}  // namespace vexmodel
