/*
 * AlignmentPrint: edit scripts as text for people.
 *
 * stepToString: "+" match, "-" mismatch, "I" insertion, "D" deletion, "?" anything else.
 * printTrace(out, first, last, indent): indent spaces, then one symbol per step, no line end.
 * printAlignmentLines(out, a, an, b, bn, lineWidth, first, last, f, aPos, bPos, aName, bName):
 *   the line of a (a space in insertion columns), the line of b (a space in deletion columns) and
 *   the script line, each followed by the characters the script did not consume, cut into blocks
 *   of lineWidth - 2 columns (lineWidth > 2). Each block is three lines: the names padded on the
 *   left to equal width, the position of the block's first character of a (of b) right-aligned in
 *   max(6, digits of the larger end position) characters, the piece of the line; then the script
 *   piece with the fraction of its non-match columns in parentheses. f is applied to every
 *   printed character of a and b.
 *   A script that consumes more than an (bn) characters writes "accessing a beyond end." ("... b
 *   ...") to standard error for each such step and shows a space there; nothing is read past the
 *   end of a text.
 * All members are pure functions of their arguments and the caller's stream.
 */
#ifndef TARVIC_LCS_ALIGNMENTPRINT_HPP
#define TARVIC_LCS_ALIGNMENTPRINT_HPP

#include <tarvic/lcs/AlignmentTraceContainer.hpp>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace lcs
	{
		struct AlignmentPrint : public BaseConstants
		{
			static std::string stepToString(step_type const s);

			static std::ostream & printTrace(std::ostream & out, step_type const * first, step_type const * last, uint64_t const indent = 0);

			template<typename function_type>
			static std::string mapString(std::string const & s, function_type f)
			{
				std::string r(s);
				for (char & c : r)
					c = f(c);
				return r;
			}

			template<typename iterator_a, typename iterator_b, typename function_type>
			static std::ostream & printAlignmentLines(std::ostream & out, iterator_a a, uint64_t const an,
				iterator_b b, uint64_t const bn, uint64_t const lineWidth, step_type const * first, step_type const * last,
				function_type f, uint64_t const aPos, uint64_t const bPos, std::string const & aName, std::string const & bName)
			{
				std::string const aline = alignedLine(a, an, first, last, f, StepDeletion, "accessing a beyond end.");
				std::string const bline = alignedLine(b, bn, first, last, f, StepInsertion, "accessing b beyond end.");
				return printBlocks(out, aline, bline, traceLine(first, last),
					lineWidth, aPos + an, bPos + bn, aPos, bPos, aName, bName);
			}

			private:
			// the printed line of one text: its character in columns that consume it, a space in the
			// columns of the other text's only step (gapStep is the step that consumes this text alone)
			template<typename iterator, typename function_type>
			static std::string alignedLine(iterator it, uint64_t const len, step_type const * first, step_type const * last,
				function_type f, step_type const gapStep, char const * beyondMessage)
			{
				std::string line;
				uint64_t used = 0;
				step_type const otherOnly = (gapStep == StepDeletion) ? StepInsertion : StepDeletion;
				for (step_type const * p = first; p != last; ++p)
				{
					step_type const s = *p;
					if (s == StepMatch || s == StepMismatch || s == gapStep)
					{
						if (used < len)
							line.push_back(f(it[used++]));
						else
						{
							std::cerr << beyondMessage << std::endl;
							line.push_back(' ');
						}
					}
					else if (s == otherOnly)
						line.push_back(' ');
				}
				for (; used < len; ++used)
					line.push_back(f(it[used]));
				return line;
			}

			static std::string traceLine(step_type const * first, step_type const * last);
			static std::ostream & printBlocks(std::ostream & out, std::string const & aline, std::string const & bline,
				std::string const & tline, uint64_t const lineWidth, uint64_t const aEnd, uint64_t const bEnd,
				uint64_t const aPos, uint64_t const bPos, std::string const & aName, std::string const & bName);
		};
	}
}
#endif
