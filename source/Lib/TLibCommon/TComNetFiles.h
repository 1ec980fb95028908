#pragma once
// Model files and library calls shared by both back ends of the network adapter: the
// checked reading of a network definition and its weights, the conversion of an image
// into the network's input blob, and the forward pass. Every failure ends the program
// with a message that names the model file; no library exception escapes.

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "TComNetDefinition.h"

// The whole file, or a fatal error naming it and what it is (for example "network weights").
std::string readModelFile(const std::string& path, const char* what);

// True when the bytes are an HDF5 file: its signature at offset 0, 512, 1024, 2048, ...
bool isHdf5File(const std::string& bytes);

// Reads, checks and parses the definition, refuses HDF5 weights, and builds the network on
// the default back end and the CPU target.
cv::dnn::Net loadCaffeNet(const std::string& definitionFile, const std::string& weightsFile,
                          TComNetDefinition& definition);

// Headers over the C planes of a 1 x C x H x W float blob, one H x W image per channel.
std::vector<cv::Mat> wrapBlobChannels(cv::Mat& blob);

// The image's samples scaled by 1/1023 as 32-bit floats, split into the channel images
// (which keep their memory; the image has as many channels as there are images and their size).
void convertIntoChannels(const cv::Mat& img, std::vector<cv::Mat>& channels);

// Sets the blob as the network input and runs the forward pass up to the named layer.
// Returns a copy of that layer's first output as flat floats in blob order.
std::vector<float> forwardToLayer(cv::dnn::Net& net, const cv::Mat& blob, const std::string& inputName,
                                  const std::string& layerName, const std::string& definitionFile);
