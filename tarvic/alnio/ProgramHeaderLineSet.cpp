/*
 * Links the @PG lines of a header by their index in lines and follows these links to the end of
 * the program chain. The constructor fills the ID index first, derives parent and children from
 * it, and then collects the roots; getLastIdInChain() only reads these tables. addProgramLine() is
 * static and uses none of them: it scans its text afresh and rebuilds it with the new line put in.
 */
#include <tarvic/alnio/ProgramHeaderLineSet.hpp>

#include <tarvic/exception/TarvicException.hpp>

#include <iostream>
#include <set>
#include <sstream>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			[[noreturn]] void fail(std::string const & msg)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << msg << std::endl;
				se.finish();
				throw se;
			}
		}

		ProgramHeaderLineSet::ProgramHeaderLineSet(std::string const & text)
		: lines(HeaderLine::extractProgramLines(text))
		{
			for (uint64_t i = 0; i < lines.size(); ++i)
				idmap[lines[i].getValue("ID")] = i;
			parent.assign(lines.size(), -1);
			for (uint64_t j = 0; j < lines.size(); ++j)
				if (lines[j].hasKey("PP"))
				{
					// The result of find is used without a check, which relies on
					// extractProgramLines having rejected any PP that names no ID.
					uint64_t const p = idmap.find(lines[j].getValue("PP"))->second;
					parent[j] = static_cast<int64_t>(p);
					children[p].push_back(j);
				}
			for (uint64_t i = 0; i < lines.size(); ++i)
				if (parent[i] < 0)
					roots.push_back(i);
			if (roots.size() > 1)
				std::cerr << "WARNING: SAM header designates more than one PG tree root by PP tags." << std::endl;
			for (auto const & c : children)
				if (c.second.size() > 1)
					std::cerr << "WARNING: PG line with id " << lines[c.first].getValue("ID")
						<< " has multiple children referencing it by PP tags." << std::endl;
		}

		std::string ProgramHeaderLineSet::getLastIdInChain() const
		{
			if (lines.empty())
				return std::string();
			if (roots.empty())
				fail("ProgramHeaderLineSet::getLastIdInChain(): the PG lines of the header have no root (their PP references form a cycle)");
			// With several roots there is no single chain to follow, so the last @PG line in
			// header order stands in for its end.
			if (roots.size() > 1)
				return lines.back().getValue("ID");
			uint64_t cur = roots[0];
			// The walk from a root must end: each line has at most one parent, so no line is
			// reached twice. At a fork it takes the child that comes first in the header.
			for (;;)
			{
				auto const it = children.find(cur);
				if (it == children.end() || it->second.empty())
					break;
				if (it->second.size() > 1)
					std::cerr << "WARNING: PG lines in header do not form a linear chain." << std::endl;
				cur = it->second[0];
			}
			return lines[cur].getValue("ID");
		}

		std::string ProgramHeaderLineSet::addProgramLine(
			std::string const & text, std::string id, std::string const & pn, std::string const & rcl,
			std::string const & pp, std::string const & vn)
		{
			std::vector<HeaderLine> const all = HeaderLine::extractLines(text);
			std::set<std::string> used;
			int64_t insertafter = static_cast<int64_t>(all.size()) - 1;
			int64_t lastpg = -1;
			for (uint64_t i = 0; i < all.size(); ++i)
				if (all[i].type == "PG")
				{
					used.insert(all[i].getValue("ID"));
					lastpg = static_cast<int64_t>(i);
				}
			if (lastpg >= 0)
				insertafter = lastpg;

			// With X and X' both taken, X becomes X''.
			while (used.find(id) != used.end())
				id += "'";
			if (id.empty())
				fail("ID is empty in addProgramLine");
			// As id is now outside used, it can equal a non-empty pp only if pp is missing from
			// the header as well; this test just gives that case its own message.
			if (id == pp)
				fail("ID==PP in addProgramLine");
			if (!pp.empty() && used.find(pp) == used.end())
				fail("PP=" + pp + " does not exist in addProgramLine");

			// the command line comes from outside: keep it one field of one line
			std::string cl = rcl;
			for (char & c : cl)
				if (c == '\t' || c == '\n' || c == '\r')
					c = ' ';

			std::ostringstream line;
			line << "@PG" << "\tID:" << id;
			if (!pn.empty())
				line << "\tPN:" << pn;
			if (!cl.empty())
				line << "\tCL:" << cl;
			if (!pp.empty())
				line << "\tPP:" << pp;
			if (!vn.empty())
				line << "\tVN:" << vn;
			line << '\n';

			std::ostringstream out;
			for (int64_t i = 0; i < static_cast<int64_t>(all.size()); ++i)
			{
				out << all[i].line << '\n';
				if (i == insertafter)
					out << line.str();
			}
			return out.str();
		}
	}
}
