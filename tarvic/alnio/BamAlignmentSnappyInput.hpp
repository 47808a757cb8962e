/*
 * BamAlignmentSnappyInput: reads the snappy record file that BamAlignmentInputCallbackSnappy
 * writes. readAlignment() -> false at the end of the file, true when getAlignment() holds the
 * next record (valid until the next read). A file that ends inside a record throws a
 * TarvicException, as do errors of the snappy layer and of opening the file.
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTSNAPPYINPUT_HPP
#define TARVIC_ALNIO_BAMALIGNMENTSNAPPYINPUT_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/lz/SnappyFileInputStream.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentSnappyInput : public tarvic::lz::SnappyFileInputStream
		{
			typedef BamAlignmentSnappyInput this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			BamAlignment algn;

			explicit BamAlignmentSnappyInput(std::string const & filename) : tarvic::lz::SnappyFileInputStream(filename), algn() {}

			bool readAlignment();
			BamAlignment const & getAlignment() const { return algn; }
			BamAlignment & getAlignment() { return algn; }
		};
	}
}
#endif
